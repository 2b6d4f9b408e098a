#pragma once

#include "engine/dsp/CpuLevel.h"

#include <gtest/gtest.h>

/** Runs `check` once at each CPU level this machine runs, the level named in any failure, so that every
    version is tested and not just the one the machine picks. */
template <typename Check> void atEveryCpuLevel (Check&& check)
{
    for (int level = 0; level <= (int) tn::cpu::detected(); ++level)
    {
        const tn::cpu::ScopedLevel held ((tn::cpu::Level) level);
        SCOPED_TRACE (tn::cpu::name (tn::cpu::active()));
        check();
    }
}
