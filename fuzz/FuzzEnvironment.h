#pragma once

#include "tests/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

/** What every fuzz target sets up once, before its first input: JUCE, and a home folder of its own (so the
    presets folder and any file a target writes lie in a throw-away folder, removed when the fuzzer exits). */
inline const juce::File& fuzzHome()
{
    static TemporaryHome home;
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI(); // kept to the end: nothing of JUCE outlives it
    juce::ignoreUnused (juce);
    return home.getFolder();
}

/** A finding: says what failed and stops the run, so libFuzzer keeps the input. */
[[noreturn]] inline void fuzzFinding (const char* what)
{
    std::fprintf (stderr, "FUZZ FINDING: %s\n", what);
    std::abort();
}
