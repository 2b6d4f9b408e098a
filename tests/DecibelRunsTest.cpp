/*
 * Checks levelsToDecibels and applyDecibelGains at every CPU level in two ways. Long ramps are
 * compared against double-precision reference values. Edge inputs cover zero, negative, NaN,
 * infinite, subnormal and huge levels, and gains at or below -100 dB, NaN, huge or minus infinity.
 */
#include "engine/dsp/DecibelRuns.h"
#include "tests/EveryCpuLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Odd lengths, so both the four-lane body and the one-by-one tail are covered, at every CPU level.
constexpr int length = 4001;
} // namespace

TEST (DecibelRuns, LevelsAndGainsAreWithinAFloatRoundingOfTheExactValues)
{
    atEveryCpuLevel (
        [&] (tn::cpu::Level)
        {
            std::vector<float> levels (length), dbs (length), gains (length, 1.0f);
            for (int i = 0; i < length; ++i)
            {
                // i = 2000 gives 10^-3, which is -60 dB.
                levels[(size_t) i] = (float) std::pow (10.0, -7.0 + 8.0 * i / (length - 1)); // -140 .. +20 dB
                dbs[(size_t) i] = -99.9f + 160.0f * (float) i / (float) (length - 1);        // -99.9 .. +60 dB
            }

            // levelsToDecibels works in place, so a copy is converted and levels stays as the
            // reference.
            auto converted = levels;
            levelsToDecibels (converted.data(), length, -120.0f);
            // gains start at 1.0, so each result is the gain factor itself.
            applyDecibelGains (gains.data(), dbs.data(), length);

            for (size_t i = 0; i < (size_t) length; ++i)
            {
                const double db = std::max (-120.0, 20.0 * std::log10 ((double) levels[i]));
                // The bound is relative to |db| but never below 2.5e-7 absolute; at -60 dB it
                // allows 1.5e-5.
                EXPECT_NEAR (converted[i], db, 2.5e-7 * std::max (1.0, std::abs (db))) << levels[i];

                const double gain = std::pow (10.0, (double) dbs[i] / 20.0);
                EXPECT_NEAR (gains[i], gain, 1.5e-7 * gain) << dbs[i];
            }
        });
}

TEST (DecibelRuns, EdgeValues)
{
    atEveryCpuLevel (
        [&] (tn::cpu::Level)
        {
            const float infinity = std::numeric_limits<float>::infinity();
            const float nan = std::numeric_limits<float>::quiet_NaN();

            // 1e-40f is subnormal; 20·log10 of it is -800, so it floors at -120 like zero.
            std::vector<float> levels{0.0f, -0.5f, nan, infinity, 1e-40f, 1.0f, std::numeric_limits<float>::max()};
            levelsToDecibels (levels.data(), (int) levels.size(), -120.0f);
            EXPECT_EQ (levels[0], -120.0f);
            EXPECT_EQ (levels[1], -120.0f);
            EXPECT_EQ (levels[2], -120.0f);
            EXPECT_EQ (levels[3], infinity);
            EXPECT_EQ (levels[4], -120.0f);
            EXPECT_EQ (levels[5], 0.0f);
            // Float max is about 3.4e38, and 20·log10 of it is about 770.6 dB.
            EXPECT_NEAR (levels[6], 770.6f, 0.1f);

            // At -100 dB and below a sample is silenced, NaN included; a NaN gain gives NaN; 0 dB is exact.
            std::vector<float> samples{0.7f, nan, -0.3f, 0.5f, 0.25f, 1.0f, 1.0f};
            // -99.99 lies just above the silencing limit and is applied, 1000 dB overflows float
            // to infinity, and minus infinity is silenced.
            const std::vector<float> dbs{-100.0f, -150.0f, 0.0f, nan, 1000.0f, -99.99f, -infinity};
            applyDecibelGains (samples.data(), dbs.data(), (int) samples.size());
            EXPECT_EQ (samples[0], 0.0f);
            EXPECT_EQ (samples[1], 0.0f);
            EXPECT_EQ (samples[2], -0.3f);
            EXPECT_TRUE (std::isnan (samples[3]));
            EXPECT_EQ (samples[4], infinity);
            EXPECT_NEAR (samples[5], std::pow (10.0, -99.99 / 20.0), 1e-11);
            EXPECT_EQ (samples[6], 0.0f);
        });
}
