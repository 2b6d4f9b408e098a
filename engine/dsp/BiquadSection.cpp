/*
 * Designs the coefficients of a BiquadSection for each filter shape the header declares. Each
 * designer clamps the frequency, turns it into the cosine and sine of the normalised angle, forms
 * the raw coefficients and divides them all by a0 through store. Only coefficients are written, so
 * a running section keeps its state.
 */
#include "engine/dsp/BiquadSection.h"

namespace
{
constexpr double twoPi = 6.283185307179586;
// Gains closer to 0 dB than this make the peak and shelf designers set the identity instead of a
// nearly flat filter.
constexpr double gainIdentityDb = 1e-4;

struct Terms
{
    double c, s;
};

Terms commonTerms (double sampleRate, double frequency) noexcept
{
    // The upper limit is tested first, so at a sample rate so low that 0.49 fs is below 5 Hz the
    // frequency ends at 0.49 fs.
    if (frequency > 0.49 * sampleRate)
        frequency = 0.49 * sampleRate;
    else if (frequency < 5.0)
        frequency = 5.0;

    // For example, 1 kHz at 48 kHz gives w of about 0.1309, a cosine of about 0.9914 and a sine of
    // about 0.1305.
    const double w = twoPi * frequency / sampleRate;
    return { std::cos (w), std::sin (w) };
}

void store (BiquadSection& s, double a0, double b0, double b1, double b2, double a1, double a2) noexcept
{
    // Everything is divided by a0, so the section needs no a0 of its own; a1 and a2 keep the sign
    // that process subtracts.
    s.b0 = b0 / a0;
    s.b1 = b1 / a0;
    s.b2 = b2 / a0;
    s.a1 = a1 / a0;
    s.a2 = a2 / a0;
}
} // namespace

void makeLowPass (BiquadSection& section, double sampleRate, double frequency, double q) noexcept
{
    const auto [c, s] = commonTerms (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    store (section, 1.0 + alpha, (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, -2.0 * c, 1.0 - alpha);
}

void makeHighPass (BiquadSection& section, double sampleRate, double frequency, double q) noexcept
{
    const auto [c, s] = commonTerms (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    store (section, 1.0 + alpha, (1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, -2.0 * c, 1.0 - alpha);
}

void makePeak (BiquadSection& section, double sampleRate, double frequency, double q, double gainDb) noexcept
{
    // Going through setIdentity leaves s1 and s2 alone, as the other designers do.
    if (std::abs (gainDb) < gainIdentityDb)
        return section.setIdentity();

    const auto [c, s] = commonTerms (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    // a is the square root of the linear gain: 6 dB gives about 1.413.
    const double a = std::pow (10.0, gainDb / 40.0);
    store (section, 1.0 + alpha / a, 1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, -2.0 * c, 1.0 - alpha / a);
}

void makeLowShelf (BiquadSection& section, double sampleRate, double frequency, double q, double gainDb) noexcept
{
    if (std::abs (gainDb) < gainIdentityDb)
        return section.setIdentity();

    const auto [c, s] = commonTerms (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (a) * alpha;
    store (section,
           (a + 1.0) + (a - 1.0) * c + beta,
           a * ((a + 1.0) - (a - 1.0) * c + beta),
           2.0 * a * ((a - 1.0) - (a + 1.0) * c),
           a * ((a + 1.0) - (a - 1.0) * c - beta),
           -2.0 * ((a - 1.0) + (a + 1.0) * c),
           (a + 1.0) + (a - 1.0) * c - beta);
}

void makeHighShelf (BiquadSection& section, double sampleRate, double frequency, double q, double gainDb) noexcept
{
    if (std::abs (gainDb) < gainIdentityDb)
        return section.setIdentity();

    const auto [c, s] = commonTerms (sampleRate, frequency);
    const double alpha = s / (2.0 * q);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (a) * alpha;
    store (section,
           (a + 1.0) - (a - 1.0) * c + beta,
           a * ((a + 1.0) + (a - 1.0) * c + beta),
           -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
           a * ((a + 1.0) + (a - 1.0) * c - beta),
           2.0 * ((a - 1.0) - (a + 1.0) * c),
           (a + 1.0) - (a - 1.0) * c - beta);
}

void makeAllPass (BiquadSection& section, double sampleRate, double frequency) noexcept
{
    const auto [c, s] = commonTerms (sampleRate, frequency);
    // This equals alpha of the other designers at a q of about 0.7071. The numerator is the
    // denominator reversed, so after normalising b2 is 1, a1 equals b1 and a2 equals b0, which
    // keeps the magnitude at 1 at every frequency.
    const double alpha = s / 1.41421356;
    const double norm = 1.0 + alpha;
    section.b0 = (1.0 - alpha) / norm;
    section.b1 = -2.0 * c / norm;
    section.b2 = 1.0;
    section.a1 = section.b1;
    section.a2 = section.b0;
}
