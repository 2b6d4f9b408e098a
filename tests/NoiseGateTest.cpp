#include "engine/dsp/NoiseGate.h"

#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr float thresholdDb = -64.0f;
const float openLevel = std::pow (10.0f, -64.0f / 20.0f);  // ~0.000631
const float closeLevel = std::pow (10.0f, -70.0f / 20.0f); // ~0.000316

struct GateRig
{
    explicit GateRig (double rate = 48000.0) : sampleRate (rate)
    {
        gate.prepare (rate);
        gate.setParameters (true, thresholdDb);
    }

    /** Feeds a constant level one sample at a time; returns the sample index at which the open flag first
        differs from its starting state, or -1. */
    int samplesUntilFlip (float level, int maxSamples)
    {
        const bool start = gate.isOpen();
        for (int i = 0; i < maxSamples; ++i)
        {
            float x = level;
            gate.process (&x, 1);
            if (gate.isOpen() != start)
                return i;
        }
        return -1;
    }

    void feed (float level, double seconds)
    {
        std::vector<float> block ((size_t) (seconds * sampleRate), level);
        gate.process (block.data(), (int) block.size());
    }

    void closeFully()
    {
        feed (0.0f, 1.0);
        ASSERT_FALSE (gate.isOpen());
        ASSERT_EQ (gate.getGain(), 0.0f);
    }

    int ms (double milliseconds) const { return (int) (milliseconds * 0.001 * sampleRate); }

    double sampleRate;
    NoiseGate gate;
};

std::vector<float> sine (int n, float amplitude, double rate)
{
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (2.0 * 3.141592653589793 * 110.0 * i / rate);
    return s;
}
} // namespace

TEST (NoiseGate, OpensAtTheThresholdAndHoldsDownToSixDecibelsBelow)
{
    GateRig rig;
    rig.closeFully();

    // Just under the opening threshold never opens; from silence, just over it opens within a fraction of a
    // millisecond, on the sample where the envelope reaches the threshold.
    EXPECT_EQ (rig.samplesUntilFlip (openLevel * 0.99f, rig.ms (500)), -1);
    rig.closeFully();
    const int openedAt = rig.samplesUntilFlip (openLevel * 1.02f, rig.ms (10));
    ASSERT_GE (openedAt, 0);
    EXPECT_LT (openedAt, rig.ms (0.6));
    EXPECT_GE (rig.gate.getEnvelope(), openLevel);

    // Anywhere between the two thresholds keeps the gate open indefinitely.
    EXPECT_EQ (rig.samplesUntilFlip (closeLevel * 1.01f, rig.ms (1000)), -1);
}

TEST (NoiseGate, ClosesAfterTheHoldAndFadesOutOverThirtyFiveMilliseconds)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        GateRig rig (rate);
        const int holdLength = (int) (0.012 * rate);

        rig.feed (0.1f, 0.05);
        ASSERT_TRUE (rig.gate.isOpen());

        // Count samples whose envelope lies below the closing threshold: the gate closes on number hold + 1.
        int belowCount = 0;
        bool closed = false;
        for (int i = 0; i < (int) rate && ! closed; ++i)
        {
            float x = 0.0f;
            rig.gate.process (&x, 1);
            if (rig.gate.getEnvelope() < closeLevel)
                ++belowCount;
            else
                ASSERT_EQ (belowCount, 0) << "the envelope rose again";
            closed = ! rig.gate.isOpen();
        }
        ASSERT_TRUE (closed);
        EXPECT_EQ (belowCount, holdLength + 1);

        // Closing: the gain decays by e^-1 per 35 ms, then snaps to exactly zero.
        const float gainAtClose = rig.gate.getGain();
        rig.feed (0.0f, 0.035);
        EXPECT_NEAR (rig.gate.getGain() / gainAtClose, std::exp (-1.0f), 0.002f);

        std::vector<float> quiet ((size_t) rig.ms (600), closeLevel * 0.5f);
        rig.gate.process (quiet.data(), (int) quiet.size());
        EXPECT_EQ (rig.gate.getGain(), 0.0f);
        EXPECT_EQ (quiet.back(), 0.0f);
    }
}

TEST (NoiseGate, OpenGateIsBitExact)
{
    GateRig rig;
    const auto input = sine (4800, 0.5f, rig.sampleRate);

    // Straight after reset, and again once a closed gate has reopened and its gain has snapped to unity.
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1)
        {
            rig.closeFully();
            rig.feed (0.5f, 0.005);
            ASSERT_EQ (rig.gate.getGain(), 1.0f);
        }

        auto output = input;
        rig.gate.process (output.data(), (int) output.size());
        EXPECT_EQ (std::memcmp (output.data(), input.data(), input.size() * sizeof (float)), 0) << "pass " << pass;
    }
}

TEST (NoiseGate, DisabledGateReopensThenLeavesBlocksAndStateUntouched)
{
    GateRig rig;
    rig.closeFully();

    // Switching off a closed gate ramps back to unity at the opening rate, still tracking the envelope.
    rig.gate.setEnabled (false);
    rig.feed (0.0f, 0.005);
    EXPECT_EQ (rig.gate.getGain(), 1.0f);
    EXPECT_FALSE (rig.gate.isOpen());

    // From then on nothing is processed: a loud block passes bit-exact and the open flag keeps its last value.
    const auto input = sine (2048, 0.8f, rig.sampleRate);
    auto output = input;
    rig.gate.process (output.data(), (int) output.size());
    EXPECT_EQ (std::memcmp (output.data(), input.data(), input.size() * sizeof (float)), 0);
    EXPECT_FALSE (rig.gate.isOpen());
    EXPECT_EQ (rig.gate.getEnvelope(), 0.0f);
}

TEST (NoiseGate, ProcessAllocatesNothing)
{
    GateRig rig;
    auto block = sine (512, 0.3f, rig.sampleRate);
    std::vector<float> silence (512, 0.0f);

    AllocationCounter::Scope scope;
    for (int i = 0; i < 200; ++i)
    {
        rig.gate.setParameters (i % 50 != 0, thresholdDb);
        rig.gate.process (block.data(), (int) block.size());
        rig.gate.process (silence.data(), (int) silence.size());
    }
    EXPECT_EQ (scope.count(), 0u);
}
