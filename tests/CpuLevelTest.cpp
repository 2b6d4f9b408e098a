// The CPU-level seam: names, the held level (never above what the machine runs, restored by ScopedLevel) and the
// choice of version.

#include "engine/dsp/CpuLevel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using tn::cpu::Level;

constexpr Level allLevels[]{Level::portable, Level::avx2};

int versionPortable()
{
    return 0;
}
int versionAvx2()
{
    return 1;
}
} // namespace

TEST (CpuLevel, NamesReadBackAndAnythingElseIsRefused)
{
    for (auto level : allLevels)
    {
        auto read = level == Level::portable ? Level::avx2 : Level::portable;
        EXPECT_TRUE (tn::cpu::parse (tn::cpu::name (level), read)) << tn::cpu::name (level);
        EXPECT_EQ (read, level);
    }

    for (auto* junk : {"", "AVX2", "avx", "avx2 ", " portable", "avx512", "sse2", "1"})
    {
        auto read = Level::avx2;
        EXPECT_FALSE (tn::cpu::parse (junk, read)) << '"' << junk << '"';
        EXPECT_EQ (read, Level::avx2) << '"' << junk << '"';
    }
}

TEST (CpuLevel, HeldLevelIsNeverAboveTheMachinesAndIsRestored)
{
    const auto before = tn::cpu::active();
    EXPECT_LE (before, tn::cpu::detected());

    for (auto level : allLevels)
    {
        {
            tn::cpu::ScopedLevel outer (level);
            EXPECT_EQ (tn::cpu::active(), std::min (level, tn::cpu::detected())) << tn::cpu::name (level);
            {
                // An inner level above the outer one lifts the level up to what the machine runs, no further.
                tn::cpu::ScopedLevel inner (Level::avx2);
                EXPECT_EQ (tn::cpu::active(), tn::cpu::detected());
            }
            EXPECT_EQ (tn::cpu::active(), std::min (level, tn::cpu::detected())) << tn::cpu::name (level);
        }
        EXPECT_EQ (tn::cpu::active(), before) << "after " << tn::cpu::name (level);
    }
}

TEST (CpuLevel, PickTakesTheVersionOfTheActiveLevel)
{
    for (auto level : allLevels)
    {
        if (level > tn::cpu::detected())
            continue; // this machine cannot run it
        tn::cpu::ScopedLevel held (level);
        EXPECT_EQ (tn::cpu::pick (versionPortable, versionAvx2)(), (int) level) << tn::cpu::name (level);
    }
}
