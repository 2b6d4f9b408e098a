#pragma once

#include "tools/live/TimedPlayerCallback.h"

/** The spread of the callback times of a run: median, 99.9th percentile and maximum, by the wall clock and in CPU
    time, and how many callbacks waited. A thread cannot compute for longer than the wall clock runs, yet a virtual
    machine's clocks sometimes read so; `computed` takes each callback's smaller reading, and `cpuBeyondWall` counts
    the callbacks where that was the wall time. */
struct CallbackStatistics
{
    struct Spread
    {
        double median = 0.0, perMille999 = 0.0, maximum = 0.0;
    };

    explicit CallbackStatistics (const std::vector<TimedPlayerCallback::Time>& times);

    int count = 0;
    int waited = 0;
    int cpuBeyondWall = 0;
    Spread wall, cpu, computed;
};
