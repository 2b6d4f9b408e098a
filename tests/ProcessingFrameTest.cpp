/*
 * Checks the processing frame around the effect chain: how host blocks are cut into sub-blocks,
 * how non-finite samples and failed sub-blocks are silenced, how stereo is summed, and how the
 * limiter, meters, bypass crossfade, tuner mute and auto gain behave. Each test prepares through
 * the fixture, then feeds blocks through processBlock and checks output samples or the processor's
 * atomic meters and flags. Most tests first call bypassChainUnits, so the frame is the only thing
 * acting on the signal. Parameters are set before the blocks that should hear them, and a
 * reprepare lets switch ramps start at rest.
 */
#include "tests/AllocationCounter.h"
#include "tests/ProcessorFixture.h"

#include <cmath>

namespace
{
// Sample rate for every test, so times in samples follow from it: 10 ms is 480 samples and 15 ms
// is 720.
constexpr double fs = 48000.0;
}

class ProcessingFrame : public ProcessorFixture
{
};

TEST_F (ProcessingFrame, SubBlockSizeFollowsTheHostBlockWithinLimits)
{
    // Pairs of host block size and expected sub-block size: a zero block gives 512, 16 is raised
    // to 32, 100 is kept, and 4096 is capped at 2048.
    const std::pair<int, int> cases[] = { { 0, 512 }, { 16, 32 }, { 100, 100 }, { 4096, 2048 } };
    for (auto [host, expected] : cases)
    {
        // The same processor is prepared again for each case, so each prepare must set the
        // sub-block size anew.
        prepare (fs, host);
        EXPECT_EQ (processor->getSubBlockSize(), expected) << "host block " << host;
    }
}

// A NaN in the dry path during a bypass ramp fails exactly the sub-block that holds it, which shows where a
// 5000-sample host block is cut at sub-block size 2048: 2048, 2048, 904.
TEST_F (ProcessingFrame, FailedSubBlockIsSilencedAndTheOthersPlay)
{
    prepare (fs, 4096);
    bypassChainUnits();
    // Switched on after bypassChainUnits has reprepared, so the bypass ramp runs inside this
    // block.
    set ("bypass", 1.0f);

    auto buffer = constant (2, 5000, 0.25f);
    // Sample 2100 lies in the second sub-block (2048 to 4095), so only that sub-block should fail.
    buffer.setSample (0, 2100, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 2100, std::numeric_limits<float>::quiet_NaN());
    run (buffer);

    for (int c = 0; c < 2; ++c)
    {
        // Sample 2047 is the last of the first sub-block, which plays normally.
        EXPECT_FLOAT_EQ (buffer.getSample (c, 2047), 0.25f);
        for (int i = 2048; i < 4096; ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.0f) << "sample " << i;
        // Sample 4096 opens the third sub-block of 904 samples, which plays normally again.
        EXPECT_FLOAT_EQ (buffer.getSample (c, 4096), 0.25f);
        EXPECT_FLOAT_EQ (buffer.getSample (c, 4999), 0.25f);
    }
}

TEST_F (ProcessingFrame, NonFiniteInputSampleIsSilencedAlone)
{
    prepare (fs, 512);
    bypassChainUnits();

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto buffer = constant (2, 512, 0.5f);
        // Only the left channel is spoiled. Both outputs are still expected to be silenced at
        // sample 100, because the input is summed to mono before the chain.
        buffer.setSample (0, 100, bad);
        run (buffer);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (buffer.getSample (c, 100), 0.0f);
            EXPECT_EQ (buffer.getSample (c, 99), 0.5f);
            EXPECT_EQ (buffer.getSample (c, 101), 0.5f);
        }
    }
}

TEST_F (ProcessingFrame, StereoInputIsAveragedAndMonoOutputGetsTheChain)
{
    prepare (fs, 256);
    bypassChainUnits();

    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, 0.4f);
        buffer.setSample (1, i, 0.2f);
    }
    run (buffer);
    // Each output carries (0.4 + 0.2) / 2 = 0.3.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.3f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 10), 0.3f);
}

TEST_F (ProcessingFrame, LimiterHoldsTheCeilingAndLetsNonFiniteReachTheGuard)
{
    prepare (fs, 512);
    bypassChainUnits();
    set ("limitOn", 1.0f);
    set ("output", 12.0f);

    for (int block = 0; block < 20; ++block)
    {
        // The start sample of block * 512 keeps the sine continuous from one block to the next.
        auto buffer = sine (2, 512, 1.5f, 55.0, fs, block * 512);
        run (buffer);
        for (int c = 0; c < 2; ++c)
            EXPECT_LE (buffer.getMagnitude (c, 0, 512), 0.966f);
    }
    // The limiter must have worked hard to hold the ceiling, with more than 10 dB of reduction.
    EXPECT_GT (processor->limiterGainReductionDb.load(), 10.0f);

    // An infinite level inside the chain makes the limiter's gain 0 and its product NaN: the sub-block must be
    // silenced and the chain reset, not clipped to full scale.
    set ("inGain", 24.0f);
    // At +24 dB (about ×15.8), 3.0e38 exceeds the float maximum of about 3.4e38 and becomes
    // infinite.
    auto hot = constant (2, 512, 3.0e38f);
    run (hot);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (hot.getMagnitude (c, 0, 512), 0.0f);
}

TEST_F (ProcessingFrame, MetersRecoverAfterAFailedSubBlock)
{
    prepare (fs, 512);
    bypassChainUnits();
    set ("inGain", 24.0f);

    auto hot = constant (2, 512, 3.0e38f);
    run (hot);

    set ("inGain", 0.0f);
    // 200 blocks of 512 samples is about 2.1 s, long enough for every meter to settle after the
    // silenced block.
    for (int block = 0; block < 200; ++block)
    {
        auto buffer = constant (2, 512, 0.5f);
        run (buffer);
    }
    EXPECT_NEAR (processor->inputPeak.load(), 0.5f, 0.01f);
    EXPECT_NEAR (processor->outputPeak.load(), 0.5f, 0.01f);
    // The low band only needs to show a level again, so a loose bound is enough.
    EXPECT_GT (processor->lowBandPeak.load(), 0.1f);
}

TEST_F (ProcessingFrame, BypassCrossFadesOver15msThenPassesTheInputExactly)
{
    prepare (fs, 1024);
    bypassChainUnits();
    // With the output at -6 dB, wet and dry differ, so the crossfade can be seen in the samples.
    set ("output", -6.0f);
    // Two warm-up blocks let the output gain settle before bypass starts.
    for (int block = 0; block < 2; ++block)
    {
        auto warm = constant (2, 1024, 0.5f);
        run (warm);
    }

    set ("bypass", 1.0f);
    auto first = sine (2, 1024, 0.5f, 100.0, fs);
    // run overwrites its buffer, so the input is kept to compare against.
    const auto input = first;
    run (first);

    const int rampSamples = (int) (0.015 * fs); // 720
    const auto wetGain = std::pow (10.0f, -6.0f / 20.0f);
    const int mid = rampSamples / 2;
    // At sample 360 the dry weight is k = 361 / 720 ≈ 0.501 and the wet gain is 10^(-0.3) ≈ 0.501,
    // so the expected output is about 0.75 of the input.
    const float k = (mid + 1) / (float) rampSamples;
    EXPECT_NEAR (first.getSample (0, mid), input.getSample (0, mid) * (k + (1.0f - k) * wetGain), 1e-4f);
    // Two samples of slack past the 720-sample ramp; from 722 on the output must equal the input
    // bit for bit.
    for (int i = rampSamples + 2; i < 1024; ++i)
        ASSERT_EQ (first.getSample (0, i), input.getSample (0, i)) << i;

    // Later blocks in bypass must pass every sample unchanged on both channels.
    for (int block = 0; block < 3; ++block)
    {
        auto buffer = sine (2, 1024, 0.7f, 333.0, fs, block * 1024);
        const auto copy = buffer;
        run (buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (buffer.getSample (c, i), copy.getSample (c, i));
    }
}

// Bypassed, the input meter and its clip flag go on measuring what comes in; the output side (meters, clip flag,
// gate lamp, analyser) shows nothing, without allocating; leaving bypass meters the output again.
TEST_F (ProcessingFrame, InBypassTheInputIsMeteredAndTheOutputSideShowsNothing)
{
    prepare (fs, 512);
    bypassChainUnits();
    set ("gateOn", 1.0f);
    set ("output", 12.0f);
    // Reprepared after switching the gate on and raising the output, so their ramps do not colour
    // the first blocks.
    reprepare();

    int position = 0;
    const auto play = [&] (double seconds, float amplitude)
    {
        // position carries on across play calls, so the sine stays continuous between phases.
        for (int done = 0; done < (int) (seconds * fs); done += 512, position += 512)
        {
            auto buffer = sine (2, 512, amplitude, 55.0, fs, position);
            juce::MidiBuffer midi;
            // The buffer and MIDI are made before the scope, so only allocations inside
            // processBlock are counted.
            AllocationCounter::Scope scope;
            processor->processBlock (buffer, midi);
            ASSERT_EQ (scope.count(), 0u) << "at sample " << position;
        }
    };
    // Holds one full analyser read of 4096 samples.
    float analysed[4096];

    play (0.5, 0.5f);
    ASSERT_NEAR (processor->inputPeak.load(), 0.5f, 0.03f);
    // At +12 dB the 0.5 input exceeds full scale, which also sets the output clip flag.
    ASSERT_GT (processor->outputPeak.load(), 1.0f);
    ASSERT_GT (processor->lowBandPeak.load(), 0.1f);
    ASSERT_TRUE (processor->outputClip.load());
    ASSERT_TRUE (processor->gateOpen.load());
    // Drains the analyser so the next read holds only samples from bypass.
    processor->readAnalyserSamples (analysed);

    set ("bypass", 1.0f);
    play (1.0, 0.3f);
    EXPECT_NEAR (processor->inputPeak.load(), 0.3f, 0.02f);
    EXPECT_FALSE (processor->inputClip.load());
    for (const auto* peak : { &processor->outputPeak, &processor->ampPeak, &processor->lowBandPeak })
        EXPECT_EQ (peak->load(), 0.0f);
    EXPECT_FALSE (processor->outputClip.load());
    EXPECT_FALSE (processor->gateOpen.load());
    const int taken = processor->readAnalyserSamples (analysed);
    // After a second in bypass the analyser is full, and every sample in it is zero.
    EXPECT_EQ (taken, 4096);
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (analysed, taken), 0.0f);
    EXPECT_EQ (juce::FloatVectorOperations::findMinimum (analysed, taken), 0.0f);

    // An input over full scale sets the input clip flag even in bypass.
    play (0.1, 1.2f);
    EXPECT_TRUE (processor->inputClip.load());
    // A second of silence lets the input meter fall back below 0.01.
    play (1.0, 0.0f);
    EXPECT_LT (processor->inputPeak.load(), 0.01f);

    // Leaving bypass brings back the output meters, the clip flag and the gate lamp.
    set ("bypass", 0.0f);
    play (0.2, 0.5f);
    EXPECT_GT (processor->outputPeak.load(), 1.0f);
    EXPECT_TRUE (processor->outputClip.load());
    EXPECT_TRUE (processor->gateOpen.load());
}

TEST_F (ProcessingFrame, TunerMutesTheOutputWithin10ms)
{
    prepare (fs, 1024);
    bypassChainUnits();
    processor->tunerOn = true;

    auto buffer = constant (2, 1024, 0.5f);
    run (buffer);
    // The first sample still sounds, so the mute is a fade rather than a hard cut. From sample 480
    // on, the output must be exactly zero.
    EXPECT_GT (buffer.getSample (0, 0), 0.0f);
    for (int i = (int) (0.01 * fs); i < 1024; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
    // The input stays metered while the tuner mutes the output.
    EXPECT_GT (processor->inputPeak.load(), 0.4f);
}

TEST_F (ProcessingFrame, AutoGainBringsTheMeasuredPeakToMinus10dB)
{
    prepare (fs, 512);
    bypassChainUnits();

    auto runSeconds = [this] (double seconds, float level)
    {
        for (int done = 0; done < (int) (seconds * fs); done += 512)
        {
            auto buffer = constant (2, 512, level);
            run (buffer);
        }
    };

    // A restart while measuring forgets the louder first part.
    processor->startAutoGain();
    runSeconds (2.0, 0.5f);
    processor->startAutoGain();
    runSeconds (4.0, 0.1f);
    // After 4 s of the restarted measurement, the state is still 1, and a timer tick changes
    // neither the state nor inGain.
    EXPECT_EQ (processor->autoGainState.load(), 1);
    processor->timerCallback();
    EXPECT_EQ (processor->autoGainState.load(), 1);
    EXPECT_EQ (get ("inGain"), 0.0f);

    // By 5.1 s the measurement has ended (state 2). The timer then applies the gain, which takes a
    // peak of 0.1 (-20 dB) to -10 dB with +10 dB of inGain.
    runSeconds (1.1, 0.1f);
    ASSERT_EQ (processor->autoGainState.load(), 2);
    processor->timerCallback();
    EXPECT_EQ (processor->autoGainState.load(), 0);
    EXPECT_NEAR (get ("inGain"), 10.0f, 1e-4f);
}

TEST_F (ProcessingFrame, ProcessBlockNeverAllocates)
{
    prepare (fs, 4096);

    // Sizes from 1 to 4096, many of them not multiples of the sub-block size.
    const int sizes[] = { 1, 7, 32, 64, 100, 511, 512, 1000, 2048, 4096 };
    // Auto gain is left measuring, so its work is covered by the allocation check too.
    processor->startAutoGain();
    int round = 0;
    for (int size : sizes)
    {
        for (int step = 0; step < 4; ++step, ++round)
        {
            // Bypass flips every three rounds and the tuner is on every fifth round, so ramps
            // start in blocks of varying sizes.
            set ("bypass", (round / 3) % 2 == 0 ? 0.0f : 1.0f);
            processor->tunerOn = round % 5 == 0;
            auto buffer = sine (2, size, 0.3f, 41.2, fs, round * size);
            juce::MidiBuffer midi;

            AllocationCounter::Scope scope;
            processor->processBlock (buffer, midi);
            ASSERT_EQ (scope.count(), 0u) << "block of " << size << ", round " << round;
        }
    }
}
