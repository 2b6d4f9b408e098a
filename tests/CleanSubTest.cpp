/*
 * Tests the clean sub path (CleanSub) and the low split (LowSplit), alone and summed as the chain
 * combines them. Pair feeds one signal to both with the same crossover, block by block, and adds
 * the results; the sum must be flat. Further tests cover the polarity ramp, the phase-align
 * all-pass, the compressor and its published reduction, the off state and its meter, the split's
 * bypass and mono paths, and that processing allocates nothing.
 */
#include "engine/dsp/CleanSub.h"
#include "engine/dsp/LowSplit.h"
#include "tests/AllocationCounter.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
using namespace TestSignals;
constexpr int blockSize = 64;


// Settings with no level change, compression or inversion, so the sub's output is just its
// filtered input.
SubSettings unitySub (float crossoverHz)
{
    SubSettings s;
    s.enabled = true;
    s.levelDb = 0.0f;
    s.crossoverHz = crossoverHz;
    s.comp = 0.0f;
    s.phaseInverted = false;
    return s;
}

/** The clean sub and the low split wired as the chain combines them: the sub's output is added to
    the split's high-passed copy of the same signal. Returns the sub, the split and their sum. */
struct Pair
{
    CleanSub sub;
    LowSplit split;
    std::vector<float> subOut, splitOut, sum;

    explicit Pair (float crossoverHz)
    {
        sub.prepare (fs);
        split.prepare (fs);
        sub.setParameters (unitySub (crossoverHz));
        split.setParameters (true, crossoverHz);
    }

    void run (const std::vector<float>& input)
    {
        const int n = (int) input.size();
        subOut.assign ((size_t) n, 0.0f);
        // The split filters in place, so it works on a copy of the input; the sub writes into its
        // own buffer.
        splitOut = input;
        sum.assign ((size_t) n, 0.0f);

        for (int start = 0; start < n; start += blockSize)
        {
            // Blocks of 64, with a shorter final block when n is not a multiple.
            const int m = std::min (blockSize, n - start);
            sub.process (input.data() + start, subOut.data() + start, m);
            // A null right channel makes the split process the left channel alone.
            split.process (splitOut.data() + start, nullptr, m);
        }
        for (int i = 0; i < n; ++i)
            sum[(size_t) i] = splitOut[(size_t) i] + subOut[(size_t) i];
    }
};

void runSub (CleanSub& sub, const float* input, float* output, int n)
{
    for (int start = 0; start < n; start += blockSize)
        sub.process (input + start, output + start, std::min (blockSize, n - start));
}
} // namespace

TEST (CleanSubLowSplit, SubPlusSplitIsFlatAcrossTheCrossover)
{
    // 24000 samples, 0.5 s at 48 kHz.
    const int n = (int) (0.5 * fs);
    for (float crossover : { 40.0f, 150.0f, 400.0f })
        for (double hz : { 20.0, 40.0, 90.0, 150.0, 300.0, 400.0, 1000.0, 5000.0, 15000.0 })
        {
            Pair pair (crossover);
            pair.run (sine (hz, 0.5f, n, fs));
            // The recombined tone must keep its 0.5 amplitude within 0.01 dB at every crossover
            // and tone frequency tried.
            EXPECT_NEAR (toDb (fitAmplitude (pair.sum, hz, n / 2, fs) / 0.5), 0.0, 0.01)
                << "crossover " << crossover << " Hz, tone " << hz << " Hz";
        }
}

TEST (CleanSubLowSplit, CrossoverClampsTo40And400Hz)
{
    // Each side of a fourth-order Linkwitz-Riley split is 6.02 dB down at its crossover.
    struct Case { float setting; double expectedHz; };
    const int n = (int) (0.5 * fs);

    // Settings of 30 and 500 Hz must behave as 40 and 400 Hz. The tone is placed at the clamped
    // frequency, where each output must be 20·log10(0.5) ≈ -6.02 dB.
    for (auto c : { Case { 30.0f, 40.0 }, Case { 500.0f, 400.0 } })
    {
        Pair pair (c.setting);
        pair.run (sine (c.expectedHz, 0.5f, n, fs));
        EXPECT_NEAR (toDb (fitAmplitude (pair.subOut, c.expectedHz, n / 2, fs) / 0.5), -6.02, 0.03) << c.setting;
        EXPECT_NEAR (toDb (fitAmplitude (pair.splitOut, c.expectedHz, n / 2, fs) / 0.5), -6.02, 0.03) << c.setting;
    }
}

TEST (CleanSub, PolarityFlipRampsThroughZeroIn30ms)
{
    // DC passes the low-pass at unity, so the output shows the signed level directly.
    const int settle = (int) (0.3 * fs), ramp = (int) (0.03 * fs), n = settle + 2 * ramp;
    const std::vector<float> input ((size_t) n, 0.5f);
    std::vector<float> output ((size_t) n);

    CleanSub sub;
    sub.prepare (fs);
    auto settings = unitySub (150.0f);
    sub.setParameters (settings);
    runSub (sub, input.data(), output.data(), settle);
    EXPECT_NEAR (output[(size_t) settle - 1], 0.5f, 1e-4f);
    EXPECT_NEAR (sub.meterLevel.load(), 0.5f, 1e-4f);

    settings.phaseInverted = true;
    sub.setParameters (settings);
    runSub (sub, input.data() + settle, output.data() + settle, n - settle);

    float largestStep = 0.0f;
    for (int i = settle; i < n; ++i)
        largestStep = std::max (largestStep, std::abs (output[(size_t) i] - output[(size_t) i - 1]));

    // Swinging from +0.5 to -0.5 over 1440 samples allows at most 1/1440 per sample; the bound
    // adds a 2% margin.
    EXPECT_LT (largestStep, 1.02f * 0.5f * 2.0f / (float) ramp);
    // Halfway through the ramp the output crosses zero, and at its end it reaches -0.5 and stays
    // there.
    EXPECT_NEAR (output[(size_t) (settle + ramp / 2 - 1)], 0.0f, 1e-3f);
    EXPECT_NEAR (output[(size_t) (settle + ramp - 1)], -0.5f, 1e-4f);
    EXPECT_NEAR (output.back(), -0.5f, 1e-4f);
}

TEST (CleanSub, PhaseAlignIsAnAllPassSkippedAtOrBelow1Hz)
{
    const int n = (int) (0.5 * fs);
    const auto input = sine (60.0, 0.3f, n, fs);

    // Builds a fresh sub per render so no state carries over, then applies each phase-align
    // frequency in turn before processing.
    auto render = [&] (std::initializer_list<float> alignSteps)
    {
        CleanSub sub;
        sub.prepare (fs);
        sub.setParameters (unitySub (150.0f));
        for (float hz : alignSteps)
            sub.setPhaseAlignFrequency (hz);
        std::vector<float> out ((size_t) n);
        runSub (sub, input.data(), out.data(), n);
        return out;
    };

    const auto plain = render ({});
    const auto aligned = render ({ 80.0f });
    const auto alignedThenOff = render ({ 80.0f, 0.0f });

    // An all-pass keeps the 60 Hz amplitude but changes the waveform by more than 0.05.
    EXPECT_NEAR (fitAmplitude (aligned, 60.0, n / 2, fs), fitAmplitude (plain, 60.0, n / 2, fs), 1e-4);
    float largestDifference = 0.0f;
    for (int i = n / 2; i < n; ++i)
        largestDifference = std::max (largestDifference, std::abs (aligned[(size_t) i] - plain[(size_t) i]));
    EXPECT_GT (largestDifference, 0.05f);
    // Setting the frequency to 0 after 80 Hz must give output bit-identical to never setting it.
    EXPECT_EQ (alignedThenOff, plain);

    CleanSub sub;
    sub.setPhaseAlignFrequency (80.0f);
    // A change of 0.005 Hz is ignored, while 0.02 Hz is taken; this holds even without prepare.
    sub.setPhaseAlignFrequency (80.005f);
    EXPECT_EQ (sub.getPhaseAlignFrequency(), 80.0f);
    sub.setPhaseAlignFrequency (80.02f);
    EXPECT_EQ (sub.getPhaseAlignFrequency(), 80.02f);
}

TEST (CleanSub, CompressorShapesTheSubAndPublishesItsReduction)
{
    // At amount 1 a steady -12 dBFS is reduced by about 19.8 dB and gets 16.35 dB of make-up back.
    const int n = (int) (1.0 * fs);
    const std::vector<float> input ((size_t) n, 0.2512f);
    std::vector<float> output ((size_t) n);

    CleanSub sub;
    sub.prepare (fs);
    auto settings = unitySub (150.0f);
    settings.comp = 1.0f;
    sub.setParameters (settings);
    runSub (sub, input.data(), output.data(), n);

    // 0.2512 is about -12 dBFS. Reduced by 19.8 dB and made up by 16.35 dB, the output settles
    // 3.45 dB below the input.
    EXPECT_NEAR (toDb (output.back() / 0.2512), -3.45, 0.1);
    EXPECT_NEAR (sub.compressor.gainReductionDb.load(), 19.8f, 0.2f);
}

TEST (CleanSub, OffWritesSilenceAndZeroesTheMeter)
{
    const int n = (int) (0.2 * fs);
    const auto input = sine (80.0, 0.5f, n, fs);
    std::vector<float> output ((size_t) n);

    CleanSub sub;
    sub.prepare (fs);
    // The sub is inactive after prepare until settings enable it.
    EXPECT_FALSE (sub.isActive());

    auto settings = unitySub (150.0f);
    sub.setParameters (settings);
    runSub (sub, input.data(), output.data(), n);
    EXPECT_GT (sub.meterLevel.load(), 0.1f);

    settings.enabled = false;
    sub.setParameters (settings);
    // Disabling fades out over 30 ms (1440 samples), after which the sub reports inactive.
    runSub (sub, input.data(), output.data(), (int) (0.03 * fs)); // the 30 ms fade-out
    EXPECT_FALSE (sub.isActive());

    // The output is pre-filled with 1.0 so the check proves process writes zeros rather than
    // leaving the buffer as it was.
    std::fill (output.begin(), output.end(), 1.0f);
    runSub (sub, input.data(), output.data(), n);
    EXPECT_TRUE (std::all_of (output.begin(), output.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (sub.meterLevel.load(), 0.0f);
}

TEST (LowSplit, OffPassesUntouchedAndNullRightIsMono)
{
    const int n = (int) (0.3 * fs);
    const auto input = sine (40.0, 0.5f, n, fs);

    LowSplit split;
    split.prepare (fs);
    split.setParameters (false, 150.0f);
    auto left = input, right = input;
    split.process (left.data(), right.data(), n);
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);

    // On, with the right channel absent: the left loses its lows, nothing else is touched.
    split.setParameters (true, 400.0f);
    split.process (left.data(), nullptr, n);
    // With a 400 Hz crossover, a 40 Hz tone must fall below 0.1% of its amplitude, i.e. 60 dB
    // down.
    EXPECT_LT (fitAmplitude (left, 40.0, n / 2, fs), 0.5 * 0.001);
}

TEST (CleanSubLowSplit, ProcessAllocatesNothingAfterPrepare)
{
    Pair pair (120.0f);
    const auto input = sine (100.0, 0.5f, blockSize, fs);
    std::vector<float> out ((size_t) blockSize), left = input, right = input;

    // Counts allocations for the rest of the test, covering parameter changes as well as 100
    // blocks of processing.
    AllocationCounter::Scope scope;
    auto settings = unitySub (200.0f);
    settings.comp = 0.7f;
    settings.phaseInverted = true;
    pair.sub.setParameters (settings);
    pair.sub.setPhaseAlignFrequency (60.0f);
    pair.split.setParameters (true, 200.0f);
    for (int b = 0; b < 100; ++b)
    {
        pair.sub.process (input.data(), out.data(), blockSize);
        pair.split.process (left.data(), right.data(), blockSize);
    }
    EXPECT_EQ (scope.count(), 0u);
}
