#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

/** The smallest of repeated runs: the figure least disturbed by other work on a shared machine. */
inline double minimumOf (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element (values.begin(), values.end());
}

/** The calling thread's own CPU time in microseconds (time it was preempted does not count). */
inline double threadCpuMicros()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e6 + (double) now.tv_nsec * 1.0e-3;
}
