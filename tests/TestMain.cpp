#include "engine/dsp/CpuLevel.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/** What ctest takes for "skipped" (SKIP_RETURN_CODE in CMakeLists.txt). */
constexpr int skipped = 77;

/** The runs that repeat suites at a level below the machine's own pass `--below-machine-level` with the level in
    THARNOKE_CPU_LEVEL. Returns the exit code that ends such a run at once: `skipped` when the level is not below
    the machine's (a level it lacks cannot run; its own level is the default run's), 1 when the name is unknown;
    -1 to go on. */
int checkLevelRun (int& argc, char** argv)
{
    const auto flag = std::find_if (argv + 1, argv + argc,
                                     [] (const char* a) { return std::strcmp (a, "--below-machine-level") == 0; });
    if (flag == argv + argc)
        return -1;
    std::rotate (flag, flag + 1, argv + argc);
    --argc;

    const char* text = std::getenv ("THARNOKE_CPU_LEVEL");
    tn::cpu::Level level;
    if (text == nullptr || ! tn::cpu::parse (text, level))
    {
        std::fprintf (stderr, "--below-machine-level: THARNOKE_CPU_LEVEL must be portable or avx2\n");
        return 1;
    }
    if (level >= tn::cpu::detected())
    {
        std::printf ("Skipped: this machine's level is %s; %s is not below it\n",
                     tn::cpu::name (tn::cpu::detected()), text);
        return skipped;
    }
    if (tn::cpu::active() != level)
    {
        std::fprintf (stderr, "THARNOKE_CPU_LEVEL=%s did not take: the active level is %s\n", text,
                      tn::cpu::name (tn::cpu::active()));
        return 1;
    }
    std::printf ("CPU level held at %s (the machine's is %s)\n", text, tn::cpu::name (tn::cpu::detected()));
    return -1;
}
} // namespace

int main (int argc, char** argv)
{
    if (const int code = checkLevelRun (argc, argv); code >= 0)
        return code;

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
