#pragma once

#include <cmath>

/** One second-order filter section in transposed direct form II.
    Coefficients are normalised by a0; a new section is the identity. Designers overwrite the
    coefficients only, so a running section can be redesigned without clearing its state. */
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    float process (float input) noexcept
    {
        const double x = input;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return static_cast<float> (y);
    }

    /** Like process, but keeps the output in double, and orders the terms so that with fused
        multiply-add the state's recurrence is two operations long: each product that waits for y
        comes last, and the one of s2 is formed first so that it is the one fused. BiquadPair's
        processUnrounded does the same lane by lane. */
    double processUnrounded (double x) noexcept
    {
        const double y = b0 * x + s1;
        const double fed = b1 * x + s2;
        const double feedback2 = a2 * y;
        const double forward2 = b2 * x;
        s1 = fed - a1 * y;
        s2 = forward2 - feedback2;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0; }

    void setIdentity() noexcept
    {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
    }

    /** True when the section passes its input through unchanged: identity coefficients and no
        state left over from earlier coefficients. Skipping such a section changes no sample. */
    bool isTransparent() const noexcept
    {
        return b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0 && s1 == 0.0 && s2 == 0.0;
    }
};

// Audio EQ Cookbook designers (shelves in their Q form). The frequency is clamped to 5 Hz .. 0.49 fs.
void makeLowPass (BiquadSection& section, double sampleRate, double frequency, double q) noexcept;
void makeHighPass (BiquadSection& section, double sampleRate, double frequency, double q) noexcept;
void makePeak (BiquadSection& section, double sampleRate, double frequency, double q, double gainDb) noexcept;
void makeLowShelf (BiquadSection& section, double sampleRate, double frequency, double q, double gainDb) noexcept;
void makeHighShelf (BiquadSection& section, double sampleRate, double frequency, double q, double gainDb) noexcept;
void makeAllPass (BiquadSection& section, double sampleRate, double frequency) noexcept;
