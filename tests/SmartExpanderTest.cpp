#include "engine/dsp/CongruentialRandom.h"
#include "engine/dsp/SmartExpander.h"
#include "tests/AllocationCounter.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace TestSignals;
constexpr int blockSize = 64;

void runExpander (SmartExpander& expander, const std::vector<float>& di, std::vector<float>& left, std::vector<float>& right)
{
    for (int start = 0; start < (int) di.size(); start += blockSize)
    {
        const int m = std::min (blockSize, (int) di.size() - start);
        expander.process (di.data() + start, left.data() + start, right.data() + start, m);
    }
}

/** The generator written out from its definition, kept apart from the engine's class on purpose. */
struct ReferenceRandom
{
    std::uint64_t state = 1984;

    double next()
    {
        state = (state * 25214903917ull + 11ull) % (1ull << 48);
        return std::ldexp ((double) (state >> 16), -32);
    }
};
} // namespace

TEST (SmartExpanderRandom, SequenceFromSeed1984)
{
    // The first values, computed separately with arbitrary-precision integers.
    const double expected[] = { 0.17772936658002436, 0.24106576992198825, 0.6655487869866192,
                                0.8049933698493987, 0.8945180322043598, 0.35665775765664876 };
    CongruentialRandom random (SmartExpander::randomSeed);
    ReferenceRandom reference;

    for (double value : expected)
        EXPECT_EQ (random.nextUnit(), value);

    for (int i = 0; i < 6; ++i)
        reference.next();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (random.nextUnit(), reference.next()) << "draw " << i + 7;
}

TEST (SmartExpander, AmountSetsTheTakeLevelAndZeroAddsNothing)
{
    // The takes sit 18 dB x (1 - amount) below the mix; at 0 % they are switched off.
    constexpr double fs = 48000.0;
    const int n = (int) (0.3 * fs);
    const auto di = sine (1000.0, 0.01f, n, fs);

    auto render = [&] (float amount, bool& active)
    {
        SmartExpander expander;
        expander.prepare (fs, blockSize);
        expander.setParameters (true, amount);
        expander.reset();
        active = expander.isActive();
        std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
        runExpander (expander, di, left, right);
        return left;
    };

    bool fullActive = false, halfActive = false, zeroActive = true;
    const auto full = render (1.0f, fullActive);
    const auto half = render (0.5f, halfActive);
    const auto zero = render (0.0f, zeroActive);
    EXPECT_TRUE (fullActive);
    EXPECT_TRUE (halfActive);
    EXPECT_FALSE (zeroActive);

    EXPECT_GT (fitAmplitude (full, 1000.0, n / 2, fs), 0.005);
    EXPECT_NEAR (fitAmplitude (full, 1000.0, n / 2, fs) / fitAmplitude (half, 1000.0, n / 2, fs),
                 std::pow (10.0, 9.0 / 20.0), 1e-4);
    EXPECT_TRUE (std::all_of (zero.begin(), zero.end(), [] (float x) { return x == 0.0f; }));

    // Turned down to 0 % while playing: a 50 ms fade, after which the mix passes bit for bit.
    SmartExpander expander;
    expander.prepare (fs, blockSize);
    expander.setParameters (true, 1.0f);
    expander.reset();
    std::vector<float> left = di, right = di;
    runExpander (expander, di, left, right);
    expander.setParameters (true, 0.0f);
    left = di;
    right = di;
    runExpander (expander, di, left, right);
    EXPECT_FALSE (expander.isActive());

    const auto mix = sine (220.0, 0.3f, n, fs);
    left = mix;
    right = mix;
    runExpander (expander, di, left, right);
    EXPECT_EQ (left, mix);
    EXPECT_EQ (right, mix);
}

TEST (SmartExpander, FeedingKeepsTheLinesFilledWithoutOutput)
{
    // A mono chain only feeds the expander; once it plays, the takes start from a filled line
    // instead of 8.65 ms of silence.
    constexpr double fs = 48000.0;
    const int fed = (int) (0.3 * fs), played = 256;
    const auto di = sine (1000.0, 0.01f, fed + played, fs);
    const std::vector<float> mono (di.begin(), di.begin() + fed);

    auto firstTakeSamples = [&] (bool feedFirst)
    {
        SmartExpander expander;
        expander.prepare (fs, blockSize);
        expander.setParameters (false, 1.0f);
        expander.reset();
        if (feedFirst)
            for (int start = 0; start < fed; start += blockSize)
                expander.feedDelayLines (di.data() + start, mono.data() + start, nullptr, blockSize);

        expander.setParameters (true, 1.0f);
        std::vector<float> left ((size_t) played, 0.0f), right ((size_t) played, 0.0f);
        expander.process (di.data() + fed, left.data(), right.data(), played);
        return std::make_pair (left, right);
    };

    const auto warm = firstTakeSamples (true);
    const auto cold = firstTakeSamples (false);
    auto silent = [] (const std::vector<float>& x) { return std::all_of (x.begin(), x.end(), [] (float v) { return v == 0.0f; }); };
    EXPECT_FALSE (silent (warm.first));
    EXPECT_FALSE (silent (warm.second));
    EXPECT_TRUE (silent (cold.first));
    EXPECT_TRUE (silent (cold.second));
}

TEST (SmartExpander, LevellerPullsLoudDiTowardsMinus30dBFS)
{
    // A tone at half the sample rate passes the DI high-pass at unity with a constant magnitude, so
    // the leveller's envelope settles exactly on the input level.
    struct Case { double inputDb, expectedChangeDb; };
    constexpr double fs = 48000.0;
    const int n = (int) (0.5 * fs);

    for (auto c : { Case { -10.0, -15.0 }, Case { -40.0, 0.0 }, Case { -31.0, 0.0 } })
    {
        SmartExpander expander;
        expander.prepare (fs, blockSize);
        const float amplitude = (float) std::pow (10.0, c.inputDb / 20.0);
        float out = 0.0f;
        for (int i = 0; i < n; ++i)
            out = expander.levelDi (i % 2 == 0 ? amplitude : -amplitude);

        EXPECT_NEAR (20.0 * std::log10 (std::abs (out) / amplitude), c.expectedChangeDb, 0.01) << c.inputDb << " dBFS";
    }
}

TEST (SmartExpander, LoudnessRatioFollowsTheMixWithinItsLimits)
{
    struct Case { float mixToDi, expectedRatio; };
    constexpr double fs = 48000.0;
    const int n = (int) (4.0 * fs);
    const auto di = sine (1000.0, 0.01f, n, fs);

    for (auto c : { Case { 4.0f, 4.0f }, Case { 1000.0f, 60.0f }, Case { 0.001f, 0.03f } })
    {
        SmartExpander expander;
        expander.prepare (fs, blockSize);
        float ratio = 0.0f;
        for (int i = 0; i < n; ++i)
            ratio = expander.updateLoudnessRatio (di[(size_t) i], c.mixToDi * di[(size_t) i]);
        EXPECT_NEAR (ratio, c.expectedRatio, 0.01f * c.expectedRatio) << c.mixToDi;
        EXPECT_GE (ratio, 0.03f);
        EXPECT_LE (ratio, 60.0f);

        // A silent DI freezes the ratio once its detector has died away, whatever the mix does.
        float frozen = 0.0f;
        for (int i = 0; i < n; ++i)
            frozen = expander.updateLoudnessRatio (0.0f, 0.5f * di[(size_t) i]);
        for (int i = 0; i < (int) fs; ++i)
            EXPECT_EQ (expander.updateLoudnessRatio (0.0f, 0.5f * di[(size_t) i]), frozen);
    }
}

TEST (SmartExpander, TakesLagWithinTheirDriftRanges)
{
    // Sparse clicks below the leveller's threshold, no mix: each take's first non-zero sample shows
    // its delay to within a sample. The expected delays are worked out from the drift law and the
    // seeded random sequence, independently of the engine.
    for (double fs : { 44100.0, 48000.0 })
    {
        const int spacing = (int) (0.4 * fs), clicks = 20, n = spacing * clicks;
        std::vector<float> di ((size_t) n, 0.0f);
        for (int c = 0; c < clicks; ++c)
            di[(size_t) (c * spacing + spacing / 2)] = 0.01f;

        SmartExpander expander;
        expander.prepare (fs, blockSize);
        expander.setParameters (true, 1.0f);
        expander.reset();
        std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
        runExpander (expander, di, left, right);

        // Reference model: per side, a delay of base + drift ms; the drift follows a target drawn
        // every 0.5..1.5 s with a 0.6 s time constant.
        const double base[2] = { 9.0, 15.0 }, depth[2] = { 0.35, 0.45 };
        const double follow = 1.0 - std::exp (-1.0 / (0.6 * fs));
        ReferenceRandom random;
        double drift[2] = {}, target[2] = {};
        int countdown[2] = {};
        std::vector<double> delay[2] = { std::vector<double> ((size_t) n), std::vector<double> ((size_t) n) };
        for (int i = 0; i < n; ++i)
            for (int s = 0; s < 2; ++s)
            {
                if (--countdown[s] < 1)
                {
                    target[s] = (2.0 * random.next() - 1.0) * depth[s];
                    random.next(); // the level wobble's draw
                    countdown[s] = (int) ((random.next() + 0.5) * fs);
                }
                drift[s] += (target[s] - drift[s]) * follow;
                delay[s][(size_t) i] = (base[s] + drift[s]) * fs / 1000.0;
            }

        for (int s = 0; s < 2; ++s)
        {
            const auto& take = s == 0 ? left : right;
            double shortest = 1e9, longest = 0;

            for (int c = 0; c < clicks; ++c)
            {
                const int click = c * spacing + spacing / 2;
                int onset = click;
                while (onset < n && take[(size_t) onset] == 0.0f)
                    ++onset;

                // The cubic read reaches a sample once the read point is less than two samples past it
                // (the nearest model value lies 0.025 samples from that edge: an exact match is safe).
                int expectedOnset = click;
                while (expectedOnset - delay[s][(size_t) expectedOnset] <= click - 2)
                    ++expectedOnset;
                EXPECT_EQ (onset, expectedOnset) << "side " << s << ", click " << c << ", fs " << fs;

                const double lagMs = (onset - click + 1.5) * 1000.0 / fs;
                shortest = std::min (shortest, lagMs);
                longest = std::max (longest, lagMs);
            }

            const double halfSampleMs = 0.5 * 1000.0 / fs;
            EXPECT_GE (shortest, base[s] - depth[s] - halfSampleMs) << "side " << s;
            EXPECT_LE (longest, base[s] + depth[s] + halfSampleMs) << "side " << s;
            EXPECT_GT (longest - shortest, 0.2) << "side " << s << ": the delay should drift";
        }
    }
}

TEST (SmartExpander, ProcessAndFeedAllocateNothingAfterPrepare)
{
    constexpr double fs = 48000.0;
    SmartExpander expander;
    expander.prepare (fs, blockSize);
    const auto di = sine (300.0, 0.5f, blockSize, fs);
    std::vector<float> left = di, right = di;

    AllocationCounter::Scope scope;
    expander.setParameters (true, 0.7f);
    for (int b = 0; b < 2000; ++b) // long enough for several random retargets
    {
        expander.process (di.data(), left.data(), right.data(), blockSize);
        expander.feedDelayLines (di.data(), left.data(), nullptr, blockSize);
    }
    expander.reset();
    EXPECT_EQ (scope.count(), 0u);
}
