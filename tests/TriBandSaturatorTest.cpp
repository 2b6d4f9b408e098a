#include "engine/dsp/TriBandSaturator.h"
#include "engine/dsp/CpuLevel.h"
#include "tests/AllocationCounter.h"
#include "tests/EveryCpuLevel.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

SaturationSettings cleanSplit (float lowX = 300.0f, float highX = 1500.0f, float outputDb = 0.0f)
{
    SaturationSettings s;
    s.enabled = true;
    s.lowMix = s.midMix = s.highMix = 0.0f;
    s.lowCrossover = lowX;
    s.highCrossover = highX;
    s.outputDb = outputDb;
    return s;
}

std::vector<float> noise (int n, unsigned seed = 1)
{
    return TestSignals::noise (n, 0.5f, seed);
}

/** Runs a sine through the saturator in blocks; returns the amplitude of the last `measure`
    samples at that frequency (least-squares fit, so latency and partial cycles do not matter). */
double sineGain (TriBandSaturator& sat, double fs, double f, int blockSize, int settle, int measure,
                 float amplitude = 0.25f)
{
    const int total = settle + measure;
    std::vector<float> out ((size_t) total);
    for (int i = 0; i < total; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * f * i / fs);

    for (int o = 0; o < total; o += blockSize)
        sat.process (out.data() + o, std::min (blockSize, total - o));

    const double amplitudeFit = TestSignals::fitAmplitude (out, f, settle, fs);
    return amplitudeFit / amplitude;
}

double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** Band levels after a long sine at f, with every mix at 0 (so the levels are the clean split).
    The published level holds a block's peak and decays in the next block unless that block's peak
    is higher, so the steady level is the largest value seen over a few blocks. */
std::array<float, 3> bandLevelsAt (float lowX, float highX, double f)
{
    TriBandSaturator sat;
    sat.prepare (48000.0, 512);
    sat.setParameters (cleanSplit (lowX, highX));

    constexpr int blocks = 100, watched = 8;
    std::vector<float> x (512 * blocks);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (float) std::sin (2.0 * pi * f * (double) i / 48000.0);

    std::array<float, 3> levels{};
    for (int k = 0; k < blocks; ++k)
    {
        sat.process (x.data() + 512 * k, 512);
        if (k >= blocks - watched)
            for (size_t b = 0; b < 3; ++b)
                levels[b] = std::max (levels[b], sat.bandLevel[b].load() / 0.5f);
    }
    return levels;
}
} // namespace

TEST (TriBandSaturatorPassThrough, OffOrUnpreparedIsBitExact)
{
    const auto input = noise (2048);

    // Never prepared: a no-op even when switched on.
    {
        TriBandSaturator sat;
        sat.setParameters (cleanSplit());
        auto block = input;
        sat.process (block.data(), 512);
        EXPECT_EQ (block, input);
    }

    // Prepared but off.
    TriBandSaturator sat;
    sat.prepare (48000.0, 512);
    auto off = cleanSplit();
    off.enabled = false;
    off.lowMix = off.midMix = off.highMix = 1.0f;
    sat.setParameters (off);
    auto block = input;
    sat.process (block.data(), 512);
    EXPECT_EQ (block, input);

    // On, then off: after the 30 ms fade the output is the input again, bit for bit.
    auto on = off;
    on.enabled = true;
    sat.setParameters (on);
    for (int i = 0; i < 8; ++i)
    {
        auto b = input;
        sat.process (b.data(), 512);
    }
    EXPECT_GT (sat.bandLevel[1].load(), 0.0f);
    sat.setParameters (off);
    for (int i = 0; i < 4; ++i) // 2048 samples > 1440 of fade
    {
        auto b = input;
        sat.process (b.data(), 512);
    }
    const float heldLevel = sat.bandLevel[1].load();
    block = input;
    sat.process (block.data(), 512);
    EXPECT_EQ (block, input);
    EXPECT_EQ (sat.bandLevel[1].load(), heldLevel); // nothing measured while off
}

TEST (TriBandSaturatorPassThrough, SamplesBeyondThePreparedBlockPassUnchanged)
{
    TriBandSaturator sat;
    sat.prepare (48000.0, 64);
    auto s = cleanSplit();
    s.midMix = 1.0f;
    s.midDrive = 1.0f;
    sat.setParameters (s);

    const auto input = noise (100);
    auto block = input;
    sat.process (block.data(), 100);

    EXPECT_NE (std::vector<float> (block.begin(), block.begin() + 64),
               std::vector<float> (input.begin(), input.begin() + 64));
    EXPECT_EQ (std::vector<float> (block.begin() + 64, block.end()),
               std::vector<float> (input.begin() + 64, input.end()));
}

// With every mix at 0 the three bands only split and sum: flat magnitude, scaled by the output gain.
TEST (TriBandSaturatorResponse, MixesAtZeroSumFlatTimesOutputGain)
{
    struct Case
    {
        double fs;
        float outputDb;
    };

    for (const auto c : {Case{44100.0, 0.0f}, Case{48000.0, 6.0f}, Case{96000.0, -4.5f}, Case{192000.0, 0.0f}})
    {
        for (const double f : {30.0, 100.0, 300.0, 700.0, 1500.0, 3000.0, 8000.0, 15000.0})
        {
            TriBandSaturator sat;
            sat.prepare (c.fs, 512);
            sat.setParameters (cleanSplit (300.0f, 1500.0f, c.outputDb));
            const double gainDb = toDb (sineGain (sat, c.fs, f, 512, (int) (0.2 * c.fs), (int) (0.1 * c.fs)));
            EXPECT_NEAR (gainDb, c.outputDb, 0.05) << "fs " << c.fs << " f " << f;
        }
    }
}

// Linkwitz-Riley bands meet at equal level at their crossover, which reveals the frequency in use.
TEST (TriBandSaturatorResponse, CrossoversAreClampedAndKeptAnOctaveApart)
{
    struct Case
    {
        float lowX, highX;
        double probe;
        int bandA, bandB; // the two bands that meet at the probe frequency
    };

    const Case cases[] = {
        {600.0f, 1000.0f, 1200.0, 1, 2},  // high raised to twice the low
        {40.0f, 1500.0f, 60.0, 0, 1},     // low raised to 60 Hz
        {300.0f, 12000.0f, 8000.0, 1, 2}, // high limited to 8 kHz
        {2000.0f, 1500.0f, 2000.0, 1, 2}, // low limited to 1 kHz, high follows it to 2 kHz
        {300.0f, 1500.0f, 1500.0, 1, 2},  // in range: used as given
    };

    for (const auto& c : cases)
    {
        const auto levels = bandLevelsAt (c.lowX, c.highX, c.probe);
        EXPECT_NEAR (toDb (levels[(size_t) c.bandA] / levels[(size_t) c.bandB]), 0.0, 0.1)
            << c.lowX << " / " << c.highX << " at " << c.probe << " Hz";
        EXPECT_NEAR (toDb (levels[(size_t) c.bandA]), -6.0, 1.0); // each about half way down
    }
}

// The curves run on fast in-house maths; they must stay the curves themselves, to float precision.
TEST (TriBandSaturatorCurves, ShapesMatchTheirFormulas)
{
    auto reference = [] (int type, float x)
    {
        switch (type)
        {
            case 1:
                return std::tanh ((double) x);
            case 2:
            {
                const double u = 1.6f * x + 0.15f;
                return u / std::cbrt (std::sqrt (1.0 + std::pow (u, 6.0)));
            }
            default:
            {
                const double u = x + 0.25f;
                return u >= 0.0 ? u / std::sqrt (1.0 + 1.4 * u * u) : u / std::pow (1.0 + std::pow (u, 4.0), 0.25);
            }
        }
    };

    for (const int type : {0, 1, 2, 7})
    {
        double worst = 0.0;
        for (float x = -40.0f; x < 40.0f; x += 0.000731f)
        {
            const double expected = reference (type == 7 ? 0 : type, x);
            worst = std::max (worst, std::abs (TriBandSaturator::shape (type, x) - expected) /
                                         std::max (std::abs (expected), 1e-3));
        }
        EXPECT_LT (worst, 3e-7) << "type " << type; // a couple of float ulps
    }

    EXPECT_EQ (TriBandSaturator::shape (1, 1e-6f), 1e-6f);
    EXPECT_EQ (TriBandSaturator::shape (1, 50.0f), 1.0f);
    EXPECT_EQ (TriBandSaturator::shape (2, 1e30f), 1.0f);
    EXPECT_EQ (TriBandSaturator::shape (2, -1e30f), -1.0f);
    EXPECT_TRUE (std::isnan (TriBandSaturator::shape (1, std::numeric_limits<float>::quiet_NaN())));
}

TEST (TriBandSaturatorCurves, OffsetCurvesLeaveNoDcAndStartFromZero)
{
    for (const int type : {0, 1, 2})
    {
        TriBandSaturator sat;
        sat.prepare (48000.0, 256);
        SaturationSettings s;
        s.enabled = true;
        s.type = type;
        s.lowDrive = s.midDrive = s.highDrive = 1.0f;
        s.lowMix = s.midMix = s.highMix = 1.0f;
        sat.setParameters (s);

        const int n = 48000 * 2;
        std::vector<float> y ((size_t) n);
        for (int i = 0; i < n; ++i)
            y[(size_t) i] = 0.5f * (float) std::sin (2.0 * pi * 110.0 * i / 48000.0);
        for (int o = 0; o < n; o += 256)
            sat.process (y.data() + o, 256);

        double sum = 0, sumSq = 0;
        for (int i = n / 2; i < n; ++i)
        {
            sum += y[(size_t) i];
            sumSq += (double) y[(size_t) i] * y[(size_t) i];
        }
        const double mean = sum / (n / 2), rms = std::sqrt (sumSq / (n / 2));
        EXPECT_GT (rms, 0.05) << type;
        EXPECT_LT (std::abs (mean), 1e-3 * rms) << type;

        // Silence in, silence out: the curve's offset is taken off before the DC blockers.
        std::vector<float> silence (4800, 0.0f);
        TriBandSaturator quiet;
        quiet.prepare (48000.0, 4800);
        quiet.setParameters (s);
        quiet.process (silence.data(), 4800);
        for (const float v : silence)
            ASSERT_EQ (v, 0.0f) << type;
    }
}

// A curve change re-derives the band normalisers, so the level does not depend on the curve used before.
TEST (TriBandSaturatorCurves, CurveChangeKeepsTheBandNormalised)
{
    auto settings = [] (int type)
    {
        SaturationSettings s;
        s.enabled = true;
        s.type = type;
        s.midDrive = 0.5f;
        s.lowMix = s.highMix = 0.0f;
        s.midMix = 1.0f;
        return s;
    };

    TriBandSaturator direct, switched;
    for (auto* sat : {&direct, &switched})
        sat->prepare (48000.0, 512);

    direct.setParameters (settings (2));
    switched.setParameters (settings (1));
    sineGain (switched, 48000.0, 700.0, 512, 4800, 512);
    switched.setParameters (settings (2));

    const double a = sineGain (direct, 48000.0, 700.0, 512, 24000, 9600, 0.12f);
    const double b = sineGain (switched, 48000.0, 700.0, 512, 24000, 9600, 0.12f);
    EXPECT_NEAR (toDb (b / a), 0.0, 0.05);
}

TEST (TriBandSaturatorLevels, BandLevelHoldsPeaksAndDecaysWith150Milliseconds)
{
    const auto levels = bandLevelsAt (300.0f, 1500.0f, 700.0);
    EXPECT_NEAR (levels[1], 0.924f, 0.01f); // the mid band's share of 700 Hz: (1 - 1/30.6) / 1.0475
    EXPECT_LT (levels[0], 0.2f);

    TriBandSaturator sat;
    sat.prepare (48000.0, 480);
    sat.setParameters (cleanSplit());
    sineGain (sat, 48000.0, 700.0, 480, 24000, 480, 0.5f);

    std::vector<float> silence;
    auto quietBlocks = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            silence.assign (480, 0.0f);
            sat.process (silence.data(), 480);
        }
    };

    quietBlocks (10); // let the filters ring out
    const float before = sat.bandLevel[1].load();
    quietBlocks (15); // 150 ms
    EXPECT_GT (before, 0.0f);
    EXPECT_NEAR (sat.bandLevel[1].load() / before, std::exp (-1.0), 1e-3);
}

TEST (TriBandSaturatorRealtime, ProcessAllocatesNothingAfterPrepare)
{
    TriBandSaturator sat;
    sat.prepare (48000.0, 512);
    auto block = noise (512);

    AllocationCounter::Scope scope;
    auto s = cleanSplit();
    s.midMix = s.highMix = 0.7f;
    for (int i = 0; i < 20; ++i)
    {
        s.enabled = i < 15;
        s.type = i % 3;
        s.lowCrossover = 100.0f + 20.0f * (float) i;
        s.highDrive = 0.05f * (float) i;
        sat.setParameters (s);
        sat.process (block.data(), 512);
    }
    EXPECT_EQ (scope.count(), 0u);
}

// The processor levels run different versions of the split, the blockers and the up-sampling; a
// render of the same input must agree with the portable one to float rounding. The settings walk
// through steady, ramping and resting mixes, at 8x (up-sampling inside the split) and at 4x.
TEST (TriBandSaturatorLevels, EveryLevelRendersAsThePortableOne)
{
    const auto render = [] (tn::cpu::Level level, double rate, int type)
    {
        tn::cpu::ScopedLevel held (level);
        TriBandSaturator sat;
        sat.prepare (rate, 512);
        auto s = cleanSplit();
        s.type = type;
        s.lowDrive = s.midDrive = s.highDrive = 0.9f;
        s.lowMix = 0.5f, s.midMix = 0.7f, s.highMix = 0.4f;

        auto signal = TestSignals::sine (55.0, 0.6f, 12000, rate);
        const auto hiss = noise (12000, 7);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] += 0.2f * hiss[i];

        for (int start = 0, block = 0; start < (int) signal.size(); ++block)
        {
            s.highMix = block == 6 ? 0.0f : (block == 14 ? 0.8f : s.highMix); // rests, then ramps back
            s.midMix = block == 10 ? 0.2f : s.midMix;
            sat.setParameters (s);
            const int n = std::min (64 + (block * 97) % 449, (int) signal.size() - start);
            sat.process (signal.data() + start, n);
            start += n;
        }
        return signal;
    };

    for (double rate : {48000.0, 96000.0})
        for (int type = 0; type < 3; ++type)
        {
            const auto portable = render (tn::cpu::Level::portable, rate, type);
            float peak = 0.0f;
            for (float x : portable)
                peak = std::max (peak, std::abs (x));
            ASSERT_GT (peak, 0.1f);

            atEveryCpuLevel (
                [&] (tn::cpu::Level level)
                {
                    EXPECT_LT (peakRelativeDifferenceDb (portable, render (level, rate, type)), -100.0)
                        << rate << " Hz, type " << type;
                },
                tn::cpu::Level::avx2);
        }
}
