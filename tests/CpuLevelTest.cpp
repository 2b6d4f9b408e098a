// The CPU-level seam: names, the ceiling (never above what the machine runs, restored by ScopedCeiling) and the
// choice of version.

#include "engine/dsp/CpuLevel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using tn::cpu::Level;

constexpr Level allLevels[] { Level::portable, Level::avx2, Level::avx512 };

int versionPortable() { return 0; }
int versionAvx2() { return 1; }
int versionAvx512() { return 2; }
} // namespace

TEST (CpuLevel, NamesReadBackAndAnythingElseIsRefused)
{
    for (auto level : allLevels)
    {
        auto read = level == Level::portable ? Level::avx512 : Level::portable;
        EXPECT_TRUE (tn::cpu::parse (tn::cpu::name (level), read)) << tn::cpu::name (level);
        EXPECT_EQ (read, level);
    }

    for (auto* junk : { "", "AVX2", "avx", "avx2 ", " portable", "avx5122", "sse2", "1" })
    {
        auto read = Level::avx2;
        EXPECT_FALSE (tn::cpu::parse (junk, read)) << '"' << junk << '"';
        EXPECT_EQ (read, Level::avx2) << '"' << junk << '"';
    }
}

TEST (CpuLevel, CeilingHoldsTheLevelDownButNeverRaisesItAndIsRestored)
{
    const auto before = tn::cpu::active();
    EXPECT_LE (before, tn::cpu::detected());

    for (auto ceiling : allLevels)
    {
        {
            tn::cpu::ScopedCeiling outer (ceiling);
            EXPECT_EQ (tn::cpu::active(), std::min (ceiling, tn::cpu::detected())) << tn::cpu::name (ceiling);
            {
                // An inner ceiling above the outer one lifts the level up to what the machine runs, no further.
                tn::cpu::ScopedCeiling inner (Level::avx512);
                EXPECT_EQ (tn::cpu::active(), tn::cpu::detected());
            }
            EXPECT_EQ (tn::cpu::active(), std::min (ceiling, tn::cpu::detected())) << tn::cpu::name (ceiling);
        }
        EXPECT_EQ (tn::cpu::active(), before) << "after " << tn::cpu::name (ceiling);
    }
}

TEST (CpuLevel, PickTakesTheHighestVersionAtOrBelowTheActiveLevel)
{
    using Version = int (*)();
    const struct
    {
        Version avx2, avx512;
        int expected[3]; // at portable, avx2, avx512
    } cases[] {
        { versionAvx2, versionAvx512, { 0, 1, 2 } },
        { nullptr, versionAvx512, { 0, 0, 2 } },
        { versionAvx2, nullptr, { 0, 1, 1 } },
        { nullptr, nullptr, { 0, 0, 0 } },
    };

    for (auto level : allLevels)
    {
        if (level > tn::cpu::detected())
            continue; // this machine cannot run it
        tn::cpu::ScopedCeiling ceiling (level);
        for (const auto& c : cases)
            EXPECT_EQ (tn::cpu::pick<Version> (versionPortable, c.avx2, c.avx512)(), c.expected[(int) level])
                << "at " << tn::cpu::name (level) << ", avx2 " << (c.avx2 != nullptr) << ", avx512 "
                << (c.avx512 != nullptr);
    }
}
