#pragma once

#include "engine/dsp/BiquadSection.h"

#include <array>

/** The twelve values of the post-cabinet equaliser, in parameter order. Defaults are neutral:
    both filters off and every gain at 0 dB. */
struct EqSettings
{
    float highPassFrequency = 20.0f;
    float lowPassFrequency = 20000.0f;
    float lowShelfFrequency = 80.0f;
    float lowShelfGain = 0.0f;
    float lowMidFrequency = 400.0f;
    float lowMidGain = 0.0f;
    float lowMidQ = 1.0f;
    float highMidFrequency = 1600.0f;
    float highMidGain = 0.0f;
    float highMidQ = 1.0f;
    float highShelfFrequency = 5000.0f;
    float highShelfGain = 0.0f;
};

/** Bitwise comparison of all twelve values (a changed NaN payload or -0 counts as a change). */
bool operator== (const EqSettings& a, const EqSettings& b) noexcept;
inline bool operator!= (const EqSettings& a, const EqSettings& b) noexcept
{
    return ! (a == b);
}

/** The seven sections of one equaliser channel: a fourth-order high-pass (two sections), low shelf,
    two peaks, high shelf and a second-order low-pass. The engine and the graph both design from
    here, so the drawn curve is the one that is heard. */
struct EqSectionSet
{
    enum Index
    {
        highPass1,
        highPass2,
        lowShelf,
        lowMidPeak,
        highMidPeak,
        highShelf,
        lowPass,
        numSections
    };

    std::array<BiquadSection, numSections> sections{};

    /** Writes the coefficients of all seven sections; the states are left alone. */
    void design (const EqSettings& settings, double sampleRate) noexcept;

    /** Clears the states of all seven sections. */
    void reset() noexcept;

    /** Runs one sample through the seven sections in order. */
    float process (float x) noexcept
    {
        for (auto& section : sections)
            x = section.process (x);
        return x;
    }
};

/** Level in dB of the seven-section curve designed from the settings, at one frequency. Each
    section's magnitude is floored at 1e-12 so a zero of the response never gives -inf. */
double eqMagnitudeDb (const EqSettings& settings, double frequency, double sampleRate) noexcept;
