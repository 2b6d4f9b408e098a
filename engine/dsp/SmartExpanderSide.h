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

    /** The line's sample at any index, wrapped into the line. */
    float sampleAt (int index) const noexcept
    {
        const int size = (int) delayLine.size();
        const int wrapped = index % size;
        return delayLine[(size_t) (wrapped < 0 ? wrapped + size : wrapped)];
    }

    /** Catmull-Rom read delaySamples behind the write index, where the newest sample sits. */
    float readCubic (double delaySamples) const noexcept
    {
        const double position = writeIndex - delaySamples;
        const double whole = std::floor (position);
        const double t = position - whole;
        const int k = (int) whole;

        const double a = sampleAt (k - 1);
        const double b = sampleAt (k);
        const double c = sampleAt (k + 1);
        const double d = sampleAt (k + 2);

        return (float) (b + t * (0.5 * (c - a) + t * ((a - 2.5 * b + 2.0 * c - 0.5 * d) + t * (1.5 * (b - c) + 0.5 * (d - a)))));
    }
};
