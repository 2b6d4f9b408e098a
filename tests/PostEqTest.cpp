#include "engine/dsp/PostEq.h"
#include "tests/AllocationCounter.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

std::vector<float> noise (int n, unsigned seed = 7)
{
    return TestSignals::noise (n, 0.9f, seed);
}

/** Every section doing something: a real test of the design against the running filters. */
EqSettings busySettings()
{
    EqSettings s;
    s.highPassFrequency = 60.0f;
    s.lowPassFrequency = 8000.0f;
    s.lowShelfFrequency = 100.0f;
    s.lowShelfGain = 6.0f;
    s.lowMidFrequency = 400.0f;
    s.lowMidGain = -8.0f;
    s.lowMidQ = 2.0f;
    s.highMidFrequency = 2000.0f;
    s.highMidGain = 5.0f;
    s.highMidQ = 0.7f;
    s.highShelfFrequency = 6000.0f;
    s.highShelfGain = -4.0f;
    return s;
}

/** Level in dB at f of the equaliser's left channel, fitted over the last part of a long sine. */
double measuredDb (PostEq& eq, double fs, double f)
{
    const int settle = (int) (0.4 * fs), measure = (int) (0.1 * fs), total = settle + measure;
    std::vector<float> y ((size_t) total);
    for (int i = 0; i < total; ++i)
        y[(size_t) i] = 0.5f * (float) std::sin (2.0 * pi * f * i / fs);
    for (int o = 0; o < total; o += 256)
        eq.process (y.data() + o, nullptr, std::min (256, total - o));

    const double amplitudeFit = TestSignals::fitAmplitude (y, f, settle, fs);
    return TestSignals::toDb (amplitudeFit / 0.5);
}
} // namespace

TEST (PostEqIdentity, NeutralSettingsAreExactlyFlatAndBitExact)
{
    EqSettings neutral;
    EqSettings edges; // the last values that still read "OFF", and gains below the identity threshold
    edges.highPassFrequency = 20.5f;
    edges.lowPassFrequency = 19500.0f;
    edges.lowShelfGain = 0.00005f;
    edges.highMidGain = -0.00005f;

    for (const auto& s : {neutral, edges})
    {
        for (const double fs : {44100.0, 48000.0, 96000.0})
            for (double f = 5.0; f < 0.5 * fs; f *= 1.3)
                ASSERT_EQ (eqMagnitudeDb (s, f, fs), 0.0) << f << " Hz at " << fs;

        PostEq eq;
        eq.prepare (48000.0);
        eq.setParameters (true, s);

        const auto input = noise (4096);
        auto left = input, right = noise (4096, 9);
        const auto rightIn = right;
        eq.process (left.data(), right.data(), 4096);
        EXPECT_EQ (left, input);
        EXPECT_EQ (right, rightIn);
    }
}

TEST (PostEqIdentity, FiltersEngageJustPastTheirOffSettings)
{
    EqSettings hp;
    hp.highPassFrequency = 20.6f;
    EXPECT_LT (eqMagnitudeDb (hp, 10.0, 48000.0), -20.0);
    EXPECT_NEAR (eqMagnitudeDb (hp, 20.6, 48000.0), -3.01, 0.05); // fourth-order Butterworth corner

    EqSettings lp;
    lp.lowPassFrequency = 19499.0f;
    EXPECT_LT (eqMagnitudeDb (lp, 22000.0, 48000.0), -6.0);
    EXPECT_NEAR (eqMagnitudeDb (lp, 19499.0, 48000.0), -3.01, 0.05);

    for (const auto& s : {hp, lp})
    {
        PostEq eq;
        eq.prepare (48000.0);
        eq.setParameters (true, s);
        const auto input = noise (2048);
        auto block = input;
        eq.process (block.data(), nullptr, 2048);
        EXPECT_NE (block, input);
    }
}

// The graph draws eqMagnitudeDb; what is heard must be the same curve.
TEST (PostEqResponse, SineSweepMatchesTheDesignedCurve)
{
    const auto s = busySettings();

    for (const double fs : {44100.0, 48000.0, 96000.0})
    {
        for (double f = 25.0; f < 20000.0; f *= 1.25)
        {
            PostEq eq;
            eq.prepare (fs);
            eq.setParameters (true, s);
            EXPECT_NEAR (measuredDb (eq, fs, f), eqMagnitudeDb (s, f, fs), 0.1) << f << " Hz at " << fs;
        }
    }
}

TEST (PostEqResponse, PreparingAtANewRateRedesignsUnchangedSettings)
{
    const auto s = busySettings();
    PostEq eq;
    eq.prepare (48000.0);
    eq.setParameters (true, s);
    measuredDb (eq, 48000.0, 1000.0);

    eq.prepare (96000.0);
    eq.setParameters (true, s);
    for (const double f : {100.0, 400.0, 8000.0, 20000.0})
        EXPECT_NEAR (measuredDb (eq, 96000.0, f), eqMagnitudeDb (s, f, 96000.0), 0.1) << f;
}

TEST (PostEqRamps, FirstSettingsAfterResetLandAtOnceLaterOnesRamp)
{
    EqSettings first;
    first.lowMidGain = 12.0f;
    const auto second = busySettings();
    const auto input = noise (960);

    // Mix already faded in everywhere below, so only the value ramps can differ.
    PostEq fresh;
    fresh.prepare (48000.0);
    fresh.setParameters (true, second);
    fresh.reset();
    fresh.setParameters (true, second);
    auto expected = input;
    fresh.process (expected.data(), nullptr, 960);

    // A running equaliser ramps to new values over 40 ms, even from cleared states...
    PostEq eq;
    eq.prepare (48000.0);
    eq.setParameters (true, first);
    eq.reset();
    eq.setParameters (true, first);
    eq.setParameters (true, second);
    auto block = input;
    eq.process (block.data(), nullptr, 960);
    EXPECT_NE (block, expected);

    // ...while the first call after a reset lands on them.
    eq.reset();
    eq.setParameters (true, second);
    block = input;
    eq.process (block.data(), nullptr, 960);
    EXPECT_EQ (block, expected);
}

TEST (PostEqRamps, SwitchFadesInAndOutAndRestartsFromClearedState)
{
    const auto s = busySettings();
    const auto input = noise (960 * 4);

    PostEq eq;
    eq.prepare (48000.0);
    eq.setParameters (false, s);
    auto block = input;
    eq.process (block.data(), nullptr, (int) block.size());
    EXPECT_EQ (block, input); // off from the start: untouched

    eq.setParameters (true, s);
    block = input;
    eq.process (block.data(), nullptr, (int) block.size());
    EXPECT_NEAR (block[0], input[0], 0.01f); // fades in over 20 ms
    EXPECT_NE (block, input);

    eq.setParameters (false, s);
    block = input;
    eq.process (block.data(), nullptr, 960); // exactly the 20 ms fade
    block = input;
    eq.process (block.data(), nullptr, (int) block.size());
    EXPECT_EQ (block, input); // fully off: skipped

    // Back on: no tail of the earlier run is left, so it matches an equaliser switched on for the first time.
    PostEq reference;
    reference.prepare (48000.0);
    reference.setParameters (false, s);
    reference.setParameters (true, s);
    auto expected = input;
    reference.process (expected.data(), nullptr, (int) expected.size());

    eq.setParameters (true, s);
    block = input;
    eq.process (block.data(), nullptr, (int) block.size());
    EXPECT_EQ (block, expected);
}

TEST (PostEqRealtime, ProcessAllocatesNothingAfterPrepare)
{
    PostEq eq;
    eq.prepare (48000.0);
    auto left = noise (512), right = noise (512, 3);

    AllocationCounter::Scope scope;
    auto s = busySettings();
    for (int i = 0; i < 20; ++i)
    {
        s.lowMidFrequency = 200.0f + 30.0f * (float) i;
        s.highPassFrequency = i % 2 == 0 ? 20.0f : 80.0f;
        eq.setParameters (i < 15, s);
        eq.process (left.data(), right.data(), 512);
        (void) eqMagnitudeDb (s, 1000.0, 48000.0);
    }
    EXPECT_EQ (scope.count(), 0u);
}
