/*
 * Tests the zero-latency convolution. It must report no latency and cross-fade to a newly loaded
 * response over 2400 samples at 48 kHz. It must pair stereo channels only when asked and resample
 * responses recorded at another rate. Its process path must never allocate while loads, fades and
 * resets happen, and it must be prepared or destroyed cleanly while its background loader works.
 * The tests set a response, then prepare. They load a new one only while canTakeImpulseResponse()
 * is true, and then poll isLoading() until it turns false.
 */
#include "engine/dsp/ZeroLatencyConvolution.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace
{
// A single impulse at sample 0 makes the response a plain gain of value times (channel + 1). For
// example, with value 0.25, channel 0 scales by 0.25 and channel 1 by 0.5, which shows which
// channel's response was used.
juce::AudioBuffer<float> constantResponse (int numChannels, int length, float value)
{
    juce::AudioBuffer<float> response (numChannels, length);
    response.clear();
    for (int c = 0; c < numChannels; ++c)
        response.setSample (c, 0, value * (float) (c + 1));
    return response;
}

// Polls every millisecond for up to 10 seconds. Returns true once the loader has finished.
bool waitForLoader (const ZeroLatencyConvolution& convolution)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (convolution.isLoading() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return ! convolution.isLoading();
}

/** Runs a constant 1 through the convolution in blocks of blockSize; returns channel 0. */
std::vector<float> constantThrough (ZeroLatencyConvolution& convolution, int numSamples, int blockSize,
                                    int numChannels = 2)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    // The last block may be shorter. For example, 3000 samples in blocks of 77 make 38 full blocks
    // (2926 samples) and then one of 74.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);
        // The buffer is refilled with 1 before each block because process writes its output into
        // the same buffer.
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, n);
        convolution.process (buffer.getArrayOfWritePointers(), numChannels, n);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return out;
}
} // namespace

TEST (ZeroLatencyConvolution, ANewResponseFadesInOverFiftyMilliseconds)
{
    ZeroLatencyConvolution convolution;
    convolution.setImpulseResponse (constantResponse (1, 1, 1.0f), 48000.0, false);
    convolution.prepare (48000.0, 100, 2);
    EXPECT_EQ (ZeroLatencyConvolution::getLatency(), 0);
    // A gain of 1 on constant input gives 1.
    EXPECT_FLOAT_EQ (constantThrough (convolution, 100, 100).back(), 1.0f);

    ASSERT_TRUE (convolution.canTakeImpulseResponse());
    convolution.loadImpulseResponse (constantResponse (1, 1, 0.5f), 48000.0, false);
    // While a load is pending, no further response is taken.
    EXPECT_FALSE (convolution.canTakeImpulseResponse());
    ASSERT_TRUE (waitForLoader (convolution));

    // 2400 samples from 1 to 0.5 along a straight line, then the new response alone.
    const auto out = constantThrough (convolution, 3000, 77);
    // The expected value is 0.5 + 0.5 × (2399 − i) / 2400. For i = 1199 that gives 0.75, and for i
    // = 2398 it gives about 0.5002. From i = 2399 on, only the new 0.5 is heard.
    for (int i : {0, 600, 1199, 1800, 2398})
        EXPECT_NEAR (out[(size_t) i], 0.5f + 0.5f * (2399 - i) / 2400.0f, 1e-6f) << i;
    for (int i = 2399; i < 3000; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], 0.5f) << i;
}

TEST (ZeroLatencyConvolution, StereoChannelsPairUpOnlyWhenAskedAndOtherRatesAreResampled)
{
    ZeroLatencyConvolution convolution;
    // Stereo is on here, so channel 1 uses its own response (0.5) rather than channel 0's.
    convolution.setImpulseResponse (constantResponse (2, 16, 0.25f), 48000.0, true);
    convolution.prepare (48000.0, 64, 2);

    juce::AudioBuffer<float> buffer (2, 64);
    const auto impulse = [&]
    {
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        convolution.reset();
        convolution.process (buffer.getArrayOfWritePointers(), 2, 64);
    };
    impulse();
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 0.5f);

    // Not stereo: the first channel serves both.
    convolution.setImpulseResponse (constantResponse (2, 16, 0.25f), 48000.0, false);
    // After setImpulseResponse, prepare is called again before processing.
    convolution.prepare (48000.0, 64, 2);
    impulse();
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 0.25f);

    // A 96 kHz response plays at half its length with the same gain at low frequencies.
    juce::AudioBuffer<float> slow (1, 4000);
    for (int i = 0; i < 4000; ++i)
        slow.setSample (0, i, (float) std::exp (-i / 400.0) / 400.0f);
    convolution.setImpulseResponse (std::move (slow), 96000.0, false);
    convolution.prepare (48000.0, 64, 2);
    convolution.reset();
    const auto step = constantThrough (convolution, 3000, 64);
    EXPECT_NEAR (step.back(), 1.0f, 0.01f);
    EXPECT_NEAR (step[99], 1.0f - std::exp (-100.0f / 200.0f), 0.02f);
}

TEST (ZeroLatencyConvolution, LoadsFadesAndResetsNeverAllocateOnTheAudioThread)
{
    // A fixed seed gives the same sequence of loads, block sizes and resets on every run.
    std::mt19937 random (11);
    ZeroLatencyConvolution convolution;
    convolution.setImpulseResponse (constantResponse (2, 3000, 0.1f), 44100.0, true);
    convolution.prepare (44100.0, 256, 2);

    juce::AudioBuffer<float> buffer (2, 256);
    std::size_t allocations = 0;
    int loads = 0;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    // The loop runs at least 3000 blocks, then continues until 30 loads have happened or 5 seconds
    // have passed.
    for (int block = 0; block < 3000 || (loads < 30 && std::chrono::steady_clock::now() < deadline); ++block)
    {
        // Responses are made where the message thread would make them, then moved in.
        const bool load = convolution.canTakeImpulseResponse() && random() % 4 == 0;
        // The response is built outside the counting scope, so its own allocation is not counted.
        auto response = load ? constantResponse (1 + (int) (random() % 2), 100 + (int) (random() % 20000), 0.2f)
                             : juce::AudioBuffer<float>();
        // Block sizes run from 1 to 256.
        const int n = 1 + (int) (random() % 256);

        {
            // Only what happens inside this scope is counted: the load, the occasional reset and
            // process.
            AllocationCounter::Scope scope;
            if (load)
                convolution.loadImpulseResponse (std::move (response), random() % 2 ? 44100.0 : 48000.0, true), ++loads;
            if (random() % 50 == 0)
                convolution.reset();
            convolution.process (buffer.getArrayOfWritePointers(), 2, n);
            allocations += scope.count();
        }
        // The short pause every tenth block gives the loader thread time to finish, so further
        // loads can start.
        if (block % 10 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    EXPECT_GT (loads, 20);
    EXPECT_EQ (allocations, 0u);

    // The last response plays once the loader is done and the fade is over.
    ASSERT_TRUE (waitForLoader (convolution));
    ASSERT_TRUE (convolution.canTakeImpulseResponse());
    convolution.loadImpulseResponse (constantResponse (1, 1, 0.75f), 44100.0, false);
    ASSERT_TRUE (waitForLoader (convolution));
    // After 5000 samples the fade is over, and only the last response, a gain of 0.75, is heard.
    EXPECT_FLOAT_EQ (constantThrough (convolution, 5000, 256).back(), 0.75f);
}

TEST (ZeroLatencyConvolution, PreparingOrEndingWhileTheLoaderBuildsIsClean)
{
    for (int round = 0; round < 3; ++round)
    {
        ZeroLatencyConvolution convolution;
        convolution.setImpulseResponse (constantResponse (2, 100, 0.5f), 48000.0, true);
        convolution.prepare (48000.0, 128, 2);
        ASSERT_TRUE (convolution.canTakeImpulseResponse());
        // Two seconds of response at 44.1 kHz, which keeps the loader busy while the round
        // prepares again or ends.
        convolution.loadImpulseResponse (constantResponse (2, 96000, 0.25f), 44100.0, true);

        if (round == 1)
        {
            // The waiting (or half-built) response is the newest: prepare builds and plays it.
            convolution.prepare (48000.0, 128, 2);
            EXPECT_FALSE (convolution.isLoading());
            // The response is resampled to 48 kHz but keeps its gain of 0.25 at DC. Rounds 0 and 2
            // destroy the object while the loader may still be building.
            EXPECT_NEAR (constantThrough (convolution, 256, 128).back(), 0.25f, 0.01f); // same gain at DC
        }
        // Leaving scope stops the loader, whatever it is doing.
    }
}
