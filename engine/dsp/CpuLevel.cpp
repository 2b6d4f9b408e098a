/*
 * Detects once whether the processor runs AVX2 with FMA, and keeps the active level in an atomic
 * that starts at -1. The first call to active() fills it from the detected level, lowered when
 * THARNOKE_CPU_LEVEL names a level. setLevel stores directly, capped at the detected level.
 */
#include "engine/dsp/CpuLevel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace tn::cpu
{
namespace
{
Level detect() noexcept
{
#if THARNOKE_CPU_LEVELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return Level::avx2;
#endif
    return Level::portable;
}

Level lower (Level a, Level b) noexcept
{
    return (int) a < (int) b ? a : b;
}

// -1 until the first question; then the active level.
std::atomic<int> activeLevel { -1 };

int initialise() noexcept
{
    auto level = detected();
    Level wanted;
    // An unrecognised name is ignored, and a recognised one can only lower the level.
    if (const char* text = std::getenv ("THARNOKE_CPU_LEVEL"); text != nullptr && parse (text, wanted))
        level = lower (level, wanted);

    int expected = -1;
    // Only replaces -1, so a level that setLevel stored first is kept; the load returns whichever
    // stored value won.
    activeLevel.compare_exchange_strong (expected, (int) level, std::memory_order_relaxed);
    return activeLevel.load (std::memory_order_relaxed);
}
} // namespace

Level detected() noexcept
{
    // A function-local static, so detection runs once even with concurrent first calls.
    static const Level level = detect();
    return level;
}

Level active() noexcept
{
    const int level = activeLevel.load (std::memory_order_relaxed);
    return (Level) (level >= 0 ? level : initialise());
}

void setLevel (Level level) noexcept
{
    activeLevel.store ((int) lower (detected(), level), std::memory_order_relaxed);
}

const char* name (Level level) noexcept
{
    switch (level)
    {
        case Level::avx2:
            return "avx2";
        case Level::portable:
            break;
    }
    return "portable";
}

bool parse (const char* text, Level& level) noexcept
{
    // Tries each enum value from 0 to numLevels - 1 by its name.
    for (int i = 0; i < numLevels; ++i)
    {
        if (std::strcmp (text, name ((Level) i)) == 0)
        {
            level = (Level) i;
            return true;
        }
    }
    return false;
}
} // namespace tn::cpu
