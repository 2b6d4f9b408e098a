/*
 * Tests Compressor: the steady level at full amount, bit-exact bypass at zero amount, release of
 * held reduction after the amount is turned off, and the static curve from computeGain. Tests
 * drive the compressor in 480-sample blocks of constant level or fixed-seed noise, then read the
 * last output, getGainReduction and the published gainReductionDb.
 */
#include "engine/dsp/Compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr float minusTwelveDb = 0.2512f;

double dB (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

/** Feeds a constant level for the given time; returns the last output sample. */
float feedConstant (Compressor& compressor, float value, double seconds)
{
    std::vector<float> block (480);
    float last = 0.0f;
    // Blocks are 480 samples (10 ms at 48 kHz), and the time rounds up to whole blocks. Each block
    // is refilled because process works in place.
    for (int done = 0; done < (int) (seconds * rate); done += 480)
    {
        std::fill (block.begin(), block.end(), value);
        compressor.process (block.data(), 480);
        last = block.back();
    }
    return last;
}

std::vector<float> noise (int numSamples)
{
    // Fixed seed, so every call returns the same noise.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
        v = dist (random);
    return x;
}
} // namespace

TEST (CompressorLevel, FullAmountSettlesAtTheMadeUpLevel)
{
    Compressor compressor;
    compressor.prepare (rate, 6.0f, 150.0f);
    compressor.setAmount (1.0f);

    // -12 dB is reduced by 19.8 dB and made up by 16.35 dB.
    const float out = feedConstant (compressor, minusTwelveDb, 2.0);
    // -12 dB reduced by 19.8 dB gives -31.8 dB; 16.35 dB of make-up gives -15.45 dB, which is 3.45
    // dB below the input.
    EXPECT_NEAR (dB (out / minusTwelveDb), -3.45, 0.02);
    EXPECT_NEAR (compressor.gainReductionDb.load(), 19.8f, 0.02f);
}

TEST (CompressorBypass, ZeroAmountIsBitExactAndReportsNoReduction)
{
    Compressor compressor;
    compressor.prepare (rate, 6.0f, 150.0f);

    const auto x = noise (4800);
    auto y = x;
    compressor.process (y.data(), (int) y.size());
    EXPECT_EQ (y, x);
    EXPECT_EQ (compressor.gainReductionDb.load(), 0.0f);
}

TEST (CompressorBypass, ReductionReleasesAfterTurningOffThenBlocksPassUntouched)
{
    Compressor compressor;
    compressor.prepare (rate, 6.0f, 150.0f);
    compressor.setAmount (1.0f);
    feedConstant (compressor, minusTwelveDb, 1.0);

    // The amount ramps to 0 over 50 ms; from then on the reduction only releases (150 ms).
    compressor.setAmount (0.0f);
    feedConstant (compressor, minusTwelveDb, 0.05);
    const float atRampEnd = compressor.getGainReduction();
    ASSERT_LT (atRampEnd, -1.0f);
    feedConstant (compressor, minusTwelveDb, 0.15);
    // After 150 ms of release the reduction is e^-1 of its value, i.e. one 150 ms time constant.
    EXPECT_NEAR (compressor.getGainReduction() / atRampEnd, std::exp (-1.0f), 1e-3f);
    EXPECT_GT (compressor.gainReductionDb.load(), 0.0f);

    // After 3 s the reduction must be exactly zero, so later blocks pass bit-exact.
    feedConstant (compressor, minusTwelveDb, 3.0);
    EXPECT_EQ (compressor.getGainReduction(), 0.0f);

    const auto x = noise (960);
    auto y = x;
    compressor.process (y.data(), (int) y.size());
    EXPECT_EQ (y, x);
    EXPECT_EQ (compressor.gainReductionDb.load(), 0.0f);
}

TEST (CompressorCurve, KneeIsContinuousAndAmountZeroIsIdentity)
{
    for (const float amount : { 0.0f, 0.3f, 0.7f, 1.0f })
    {
        // The threshold runs from -6 dB at amount 0 to -34 dB at amount 1. Each edge of the 9 dB
        // knee sits 4.5 dB from it, and the gain must not jump across either edge.
        const float threshold = -6.0f - 28.0f * amount;
        for (const float edge : { threshold - 4.5f, threshold + 4.5f })
            EXPECT_NEAR (Compressor::computeGain (edge - 1e-3f, amount), Compressor::computeGain (edge + 1e-3f, amount),
                         3e-3f)
                << "amount " << amount << " at " << edge;
    }

    for (float level = -80.0f; level <= 6.0f; level += 2.0f)
        EXPECT_NEAR (Compressor::computeGain (level, 0.0f), level, 1e-5f);

    // Full amount: -34 dB threshold, ratio 10 above the knee.
    EXPECT_NEAR (Compressor::computeGain (-12.0f, 1.0f), -31.8f, 1e-4f);
    EXPECT_NEAR (Compressor::computeGain (-50.0f, 1.0f), -50.0f, 1e-5f);
}
