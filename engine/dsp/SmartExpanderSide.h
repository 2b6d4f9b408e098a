#pragma once

#include "engine/dsp/BiquadSection.h"

#include <cmath>
#include <vector>

/** One of the smart expander's two takes: a delay line with a slowly drifting read point and level,
    and its own tone colour. The owner drives it; this holds the state and the interpolated read. */
struct SmartExpanderSide
{
    std::vector<float> delayLine;
    int writeIndex = 0;
    double baseDelayMs = 10.0;
    double driftDepthMs = 0.3;
    double drift = 0.0, driftTarget = 0.0;   // ms added to the base delay
    double wobble = 0.0, wobbleTarget = 0.0; // relative level deviation
    int countdown = 0;                       // samples until the next random targets
    BiquadSection tone[3];                   // peak, high shelf, low-pass

    /** Catmull-Rom read at a position in the line, in samples from its start (wrapping); the line
        holds at least four samples. */
    float readCubic (double position) const noexcept
    {
        const double whole = std::floor (position);
        const double t = position - whole;
        const int k = (int) whole;

        // The four taps are neighbours: wrap the first one, then step along without a division each.
        const int size = (int) delayLine.size();
        int first = k - 1;
        if (first < 0)
            first += size;
        if (first < 0 || first >= size)
            first = ((k - 1) % size + size) % size;

        const float* line = delayLine.data();
        const auto tap = [line, size, first] (int offset) noexcept
        {
            const int index = first + offset;
            return (double) line[index >= size ? index - size : index];
        };

        const double a = tap (0);
        const double b = tap (1);
        const double c = tap (2);
        const double d = tap (3);

        return (float) (b + t * (0.5 * (c - a) +
                                 t * ((a - 2.5 * b + 2.0 * c - 0.5 * d) + t * (1.5 * (b - c) + 0.5 * (d - a)))));
    }
};
