/*
 * Designs the seven biquad sections of one equaliser channel from EqSettings and evaluates their
 * combined magnitude response at one frequency. design turns the high-pass and low-pass into
 * identity sections at their off settings and always designs the shelves and peaks. eqMagnitudeDb
 * builds a fresh set through that same design call, so the plotted curve uses the processing
 * coefficients.
 */
#include "engine/dsp/EqSectionSet.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace
{
// A high-pass at or below 20.5 Hz and a low-pass at or above 19500 Hz read "OFF" on their knobs.
constexpr double highPassOffHz = 20.5;
constexpr double lowPassOffHz = 19500.0;

// Q pair of a fourth-order Butterworth high-pass made of two sections.
constexpr double highPassQ1 = 0.5412;
constexpr double highPassQ2 = 1.3066;
constexpr double shelfQ = 0.7071;
constexpr double lowPassQ = 0.7071;
constexpr double twoPi = 6.283185307179586;
} // namespace

bool operator== (const EqSettings& a, const EqSettings& b) noexcept
{
    static_assert (sizeof (EqSettings) == 12 * sizeof (float), "EqSettings must hold exactly twelve floats");
    // memcmp over the whole struct relies on it holding no padding, which the assert checks.
    return std::memcmp (&a, &b, sizeof (EqSettings)) == 0;
}

void EqSectionSet::design (const EqSettings& s, double fs) noexcept
{
    // Both high-pass sections share one cutoff; at 20.5 Hz and below both pass the signal
    // unchanged.
    if (s.highPassFrequency > highPassOffHz)
    {
        makeHighPass (sections[highPass1], fs, s.highPassFrequency, highPassQ1);
        makeHighPass (sections[highPass2], fs, s.highPassFrequency, highPassQ2);
    }
    else
    {
        sections[highPass1].setIdentity();
        sections[highPass2].setIdentity();
    }

    makeLowShelf (sections[lowShelf], fs, s.lowShelfFrequency, shelfQ, s.lowShelfGain);
    makePeak (sections[lowMidPeak], fs, s.lowMidFrequency, s.lowMidQ, s.lowMidGain);
    makePeak (sections[highMidPeak], fs, s.highMidFrequency, s.highMidQ, s.highMidGain);
    makeHighShelf (sections[highShelf], fs, s.highShelfFrequency, shelfQ, s.highShelfGain);

    // At the default 20000 Hz the low-pass stays an identity section.
    if (s.lowPassFrequency < lowPassOffHz)
        makeLowPass (sections[lowPass], fs, s.lowPassFrequency, lowPassQ);
    else
        sections[lowPass].setIdentity();
}

void EqSectionSet::reset() noexcept
{
    for (auto& section : sections)
        section.reset();
}

double eqMagnitudeDb (const EqSettings& settings, double frequency, double sampleRate) noexcept
{
    EqSectionSet set;
    set.design (settings, sampleRate);

    // Normalised angle; e.g. 1 kHz at 48 kHz gives about 0.1309 rad. z1 and z2 are e^-jw and
    // e^-j2w, the one- and two-sample delays at that angle.
    const double w = twoPi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = std::polar (1.0, -2.0 * w);

    double totalDb = 0.0;

    for (const auto& s : set.sections)
    {
        // Each section's response with a0 taken as 1; adding the dB values multiplies the
        // magnitudes of the cascade.
        const auto h = (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
        totalDb += 20.0 * std::log10 (std::max (std::abs (h), 1e-12));
    }

    return totalDb;
}
