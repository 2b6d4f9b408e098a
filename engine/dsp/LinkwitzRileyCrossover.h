#pragma once

#include "engine/dsp/BiquadSection.h"

/** Fourth-order Linkwitz-Riley split: two Butterworth-Q sections in series per side.
    Owners run the sections inline; setup changes coefficients only. */
struct LinkwitzRileyCrossover
{
    static constexpr double butterworthQ = 0.7071;

    BiquadSection lowPass1, lowPass2, highPass1, highPass2;

    void setup (double sampleRate, double frequency) noexcept
    {
        makeLowPass (lowPass1, sampleRate, frequency, butterworthQ);
        makeLowPass (lowPass2, sampleRate, frequency, butterworthQ);
        makeHighPass (highPass1, sampleRate, frequency, butterworthQ);
        makeHighPass (highPass2, sampleRate, frequency, butterworthQ);
    }

    void reset() noexcept
    {
        lowPass1.reset();
        lowPass2.reset();
        highPass1.reset();
        highPass2.reset();
    }

    float processLow (float x) noexcept { return lowPass2.process (lowPass1.process (x)); }
    float processHigh (float x) noexcept { return highPass2.process (highPass1.process (x)); }
};
