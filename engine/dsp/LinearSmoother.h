#pragma once

#include <algorithm>
#include <cmath>

/** A linear ramp towards a target. Setting an unchanged target never restarts a ramp, so
    owners can call setTarget every block with the current parameter value. */
struct LinearSmoother
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int countdown = 0;
    int steps = 1;

    void setTarget (float value) noexcept
    {
        if (std::abs ((double) value - (double) target) < 1e-9)
            return;

        target = value;
        countdown = steps;
        step = (value - current) / (float) steps;
    }

    float next() noexcept
    {
        if (countdown > 0)
        {
            current += step;
            if (--countdown == 0)
                current = target;
        }
        return current;
    }

    void snap() noexcept
    {
        current = target;
        step = 0.0f;
        countdown = 0;
    }

    void reset (float value) noexcept
    {
        current = target = value;
        step = 0.0f;
        countdown = 0;
    }

    void setLength (int n) noexcept { steps = std::max (1, n); }

    bool isSmoothing() const noexcept { return countdown > 0; }

    /** True while a 0/1 switch ramp rests fully off: its unit is skipped. */
    bool isFullyOff() const noexcept { return current == 0.0f && target == 0.0f; }

    /** Ramp length helpers: per sample, or per 32-sample control step. */
    static int samplesFor (double seconds, double sampleRate) noexcept
    {
        return std::max (1, (int) (seconds * sampleRate));
    }

    static int controlStepsFor (double seconds, double sampleRate) noexcept
    {
        return std::max (1, (int) (seconds * sampleRate) / 32);
    }
};
