/*
 * Turns a run's recorded callback times into three spreads: by the wall clock, by CPU time, and by
 * the smaller of the two for each callback. It also counts the callbacks that waited and those
 * whose CPU time read above their wall time.
 */
#include "tools/live/CallbackStatistics.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Nearest-rank percentiles and the maximum. */
CallbackStatistics::Spread spreadOf (std::vector<double> values)
{
    CallbackStatistics::Spread spread;
    if (values.empty())
        return spread;

    std::sort (values.begin(), values.end());
    const auto rank = [&values] (double fraction)
    {
        // Nearest rank: with 3 values the median takes rank ceil(1.5) = 2, index 1; with 1000
        // values the 99.9th percentile takes rank 999, index 998.
        const auto r = (size_t) std::ceil (fraction * (double) values.size());
        return values[std::min (values.size(), std::max<size_t> (r, 1)) - 1];
    };
    spread.median = rank (0.5);
    spread.perMille999 = rank (0.999);
    spread.maximum = values.back();
    return spread;
}
} // namespace

CallbackStatistics::CallbackStatistics (const std::vector<TimedPlayerCallback::Time>& times)
    : count ((int) times.size())
{
    std::vector<double> wallSeconds, cpuSeconds, computedSeconds;
    for (const auto& t : times)
    {
        wallSeconds.push_back (t.wallSeconds);
        cpuSeconds.push_back (t.cpuSeconds);
        computedSeconds.push_back (std::min (t.cpuSeconds, t.wallSeconds));
        waited += t.waited ? 1 : 0;
        cpuBeyondWall += t.cpuSeconds > t.wallSeconds ? 1 : 0;
    }
    wall = spreadOf (std::move (wallSeconds));
    cpu = spreadOf (std::move (cpuSeconds));
    computed = spreadOf (std::move (computedSeconds));
}
