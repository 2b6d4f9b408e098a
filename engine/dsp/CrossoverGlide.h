#pragma once

#include "engine/dsp/LinearSmoother.h"

#include <algorithm>
#include <cmath>

/** The ramped crossover frequency shared by the clean sub and the low split: clamped to 40..400 Hz,
    glided over 50 ms in 32-sample control steps, and reported only when it moved enough to redesign. */
class CrossoverGlide
{
public:
    static constexpr float minHz = 40.0f;
    static constexpr float maxHz = 400.0f;
    static constexpr int controlInterval = 32;

    /** Written so that a NaN lands on the lower bound instead of reaching the designers. */
    static float clamp (float hz) noexcept { return hz > minHz ? std::min (hz, maxHz) : minHz; }

    void prepare (double sampleRate) noexcept
    {
        ramp.setLength (LinearSmoother::controlStepsFor (0.05, sampleRate));
        reset();
    }

    /** Lands on the target and forces a redesign at the next step. */
    void reset() noexcept
    {
        ramp.snap();
        applied = -1.0f;
        counter = 0;
    }

    /** Starts at hz without a glide (a unit switched on from fully off). */
    void jumpTo (float hz) noexcept
    {
        ramp.reset (hz);
        applied = -1.0f;
    }

    void setTarget (float hz) noexcept { ramp.setTarget (hz); }

    /** Call once per sample; true when the filters should be redesigned at newHz. */
    bool step (float& newHz) noexcept
    {
        if (counter > 0)
        {
            --counter;
            return false;
        }

        counter = controlInterval - 1;
        const float hz = ramp.next();
        if (std::abs (hz - applied) <= 0.01f)
            return false;

        applied = newHz = hz;
        return true;
    }

private:
    LinearSmoother ramp;
    float applied = -1.0f;
    int counter = 0;
};
