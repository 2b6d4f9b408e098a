/*
 * Synthesises a cabinet impulse response from a magnitude curve in dB and measures and normalises
 * the level of any response. The curve is a sum of simple shapes taken from fixed speaker, cabinet
 * and microphone tables, plus terms for the microphone's position and distance, with the horn
 * curve power-summed in for the horn cabinet. synthesiseImpulseResponse samples that curve on a
 * power-of-two grid and turns it into a minimum-phase response through the real cepstrum, using
 * the radix-2 fftInPlace. It then trims and fades the response, adds one early reflection and
 * normalises it. normaliseImpulseResponse scales by the mean per-channel level from
 * measureImpulseResponseLevel, the RMS of direct DFT magnitudes between 200 Hz and 4 kHz.
 */
#include "engine/dsp/CabinetSimulation.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

enum class Shape
{
    low,       // low roll-off: corner, slope
    high,      // high roll-off: corner, slope
    bump,      // gain at centre, width
    step,      // gain at corner, width
    proximity, // amount
};

// One curve of a model; evaluate reads a, b and c according to shape, and fields a shape does not
// use are 0.
struct Term
{
    Shape shape;
    double a; // gain, or corner for the roll-offs, or amount for proximity
    double b; // centre / corner, or slope for the roll-offs
    double c; // width
};

// numTerms tells evaluate how many entries of terms to read; the rest are zero-initialised and
// never read, so numTerms must match the number of terms listed in each table row.
constexpr int maxTerms = 8;

struct Model
{
    int numTerms;
    Term terms[maxTerms];
};

// These builders only fill a Term in the order its shape expects, so that the tables below stay on
// one line per model.
Term lo (double corner, double slope)
{
    return {Shape::low, corner, slope, 0.0};
}
Term hi (double corner, double slope)
{
    return {Shape::high, corner, slope, 0.0};
}
Term bump (double gain, double centre, double width)
{
    return {Shape::bump, gain, centre, width};
}
Term step (double gain, double corner, double width)
{
    return {Shape::step, gain, corner, width};
}
Term prox (double amount)
{
    return {Shape::proximity, amount, 0.0, 0.0};
}

// clang-format off
const Model& speakerModel (int index)
{
    static const Model models[CabinetSimulation::numSpeakers] = {
        { 7, { lo (48, 18), bump (1.5, 110, 0.4), bump (-2, 380, 0.5), bump (1, 900, 0.4), bump (3.5, 2400, 0.35), bump (1.5, 3600, 0.2), hi (4600, 28) } },
        { 6, { lo (55, 18), bump (2, 125, 0.35), bump (2, 700, 0.5), bump (3, 1600, 0.35), bump (1, 2800, 0.2), hi (4000, 30) } },
        { 6, { lo (36, 18), bump (3, 70, 0.45), bump (1, 220, 0.5), bump (-2.5, 650, 0.5), bump (1.5, 1500, 0.4), hi (2700, 30) } },
        { 6, { lo (58, 16), bump (1.5, 140, 0.4), bump (2.5, 300, 0.5), bump (-1, 1200, 0.5), bump (1.5, 2000, 0.3), hi (3300, 30) } },
        { 6, { lo (45, 18), bump (2, 100, 0.4), bump (-1, 500, 0.5), bump (3, 1400, 0.4), bump (1, 2600, 0.25), hi (3800, 28) } },
    };
    // An out-of-range index picks the first or the last model instead of reading outside the
    // table; the cabinet and mic lookups below do the same.
    return models[std::clamp (index, 0, CabinetSimulation::numSpeakers - 1)];
}

const Model& cabinetModel (int index)
{
    static const Model models[CabinetSimulation::numCabinets] = {
        { 4, { lo (40, 24), bump (3, 62, 0.35), bump (-2.5, 260, 0.45), bump (1, 1800, 0.5) } },
        { 3, { lo (52, 24), bump (3, 88, 0.32), bump (1.5, 800, 0.5) } },
        { 4, { lo (38, 20), bump (4.5, 55, 0.5), bump (1.5, 190, 0.5), step (-3, 2500, 0.5) } },
        { 4, { lo (50, 24), bump (2.5, 85, 0.32), bump (-2, 400, 0.5), bump (1.5, 2200, 0.4) } },
        { 3, { lo (40, 24), bump (3.5, 58, 0.4), bump (-3, 240, 0.4) } },
        { 3, { lo (68, 20), bump (2, 110, 0.35), bump (1, 1000, 0.5) } },
    };
    return models[std::clamp (index, 0, CabinetSimulation::numCabinets - 1)];
}

const Model& micModel (int index)
{
    static const Model models[CabinetSimulation::numMics] = {
        { 6, { lo (32, 12), prox (3.5), bump (3, 90, 0.5), bump (-4, 550, 0.6), bump (4, 4000, 0.4), hi (11000, 18) } },
        { 5, { lo (50, 12), prox (3), bump (-1, 1200, 0.5), bump (3, 4000, 0.5), hi (15000, 18) } },
        { 5, { lo (80, 12), prox (3.5), bump (1, 2200, 0.5), bump (4, 5600, 0.35), hi (12000, 18) } },
        { 5, { lo (30, 12), prox (5), bump (-1, 2500, 0.6), step (-6, 4500, 0.5), hi (14000, 12) } },
        { 5, { lo (28, 12), prox (3), bump (1.5, 130, 0.5), bump (1, 3500, 0.6), hi (16000, 18) } },
        { 7, { lo (35, 12), prox (4), bump (2, 220, 0.6), bump (-1.5, 1800, 0.6), step (-3, 6000, 0.5), bump (1.5, 10000, 0.4), hi (16000, 14) } },
    };
    return models[std::clamp (index, 0, CabinetSimulation::numMics - 1)];
}
// clang-format on

double evaluate (const Model& model, double f, double proximity) noexcept
{
    double sum = 0.0;

    // Adding dB values multiplies the linear gains of the terms. Speaker and cabinet models are
    // evaluated with a proximity of 0, so a proximity term in them would add nothing.
    for (int i = 0; i < model.numTerms; ++i)
    {
        const auto& t = model.terms[i];

        // clang-format off
        switch (t.shape)
        {
            case Shape::low:       sum += CabinetSimulation::lowRollOffDb (f, t.a, t.b); break;
            case Shape::high:      sum += CabinetSimulation::highRollOffDb (f, t.a, t.b); break;
            case Shape::bump:      sum += CabinetSimulation::gaussianBumpDb (f, t.a, t.b, t.c); break;
            case Shape::step:      sum += CabinetSimulation::logisticStepDb (f, t.a, t.b, t.c); break;
            case Shape::proximity: sum += CabinetSimulation::proximityBoostDb (f, t.a, proximity); break;
        }
        // clang-format on
    }

    return sum;
}

// ln (1 + e^x) without overflow for large x.
double softPlus (double x) noexcept
{
    // For very negative x, exp underflows towards 0 and the result goes to 0, which is what makes
    // the roll-offs flat far from their corner.
    return x > 30.0 ? x + std::log1p (std::exp (-x)) : std::log1p (std::exp (x));
}

// 0..1, and 0 for NaN, so a corrupt value cannot reach the curve.
double clampUnit (double x) noexcept
{
    return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;
}
} // namespace

//==============================================================================
double CabinetSimulation::gaussianBumpDb (double f, double gainDb, double centre, double width) noexcept
{
    // o is the distance from the centre in octaves, divided by the width. For example, one octave
    // above the centre with a width of 0.5 gives o = 2 and about 0.135 of the gain.
    const double o = std::log2 (f / centre) / width;
    return gainDb * std::exp (-0.5 * o * o);
}

double CabinetSimulation::logisticStepDb (double f, double gainDb, double corner, double width) noexcept
{
    // This gives half the gain at the corner, tends to the full gain far above it and to 0 far
    // below. One octave above with a width of 0.4 gives gain / (1 + e^-2.5), about 0.92 of the
    // gain.
    return gainDb / (1.0 + std::exp (-std::log2 (f / corner) / width));
}

double CabinetSimulation::lowRollOffDb (double f, double corner, double slopeDb) noexcept
{
    // Far below the corner the result tends to slopeDb per octave, and far above it to 0. With a
    // slope of 24 it is about -4.2 dB at the corner and about -24.1 dB one octave below it.
    return -(slopeDb / 4.0) * softPlus (-4.0 * std::log2 (f / corner));
}

double CabinetSimulation::highRollOffDb (double f, double corner, double slopeDb) noexcept
{
    // Mirror of lowRollOff: the softPlus argument changes sign, so the loss grows above the
    // corner.
    return -(slopeDb / 4.0) * softPlus (4.0 * std::log2 (f / corner));
}

double CabinetSimulation::proximityBoostDb (double f, double amountDb, double proximity) noexcept
{
    // A low shelf reaching half of amountDb at 160 Hz, scaled by proximity, so a proximity of 0
    // adds nothing.
    return amountDb * proximity / (1.0 + std::exp (std::log2 (f / 160.0) / 0.45));
}

double CabinetSimulation::speakerResponseDb (int speaker, double f) noexcept
{
    return evaluate (speakerModel (speaker), f, 0.0);
}

double CabinetSimulation::cabinetResponseDb (int cabinet, double f) noexcept
{
    return evaluate (cabinetModel (cabinet), f, 0.0);
}

double CabinetSimulation::micResponseDb (int mic, double f, double proximity) noexcept
{
    return evaluate (micModel (mic), f, proximity);
}

double CabinetSimulation::hornResponseDb (double f) noexcept
{
    return lowRollOffDb (f, 3200, 24) + gaussianBumpDb (f, 2, 6500, 0.5) + highRollOffDb (f, 13000, 24) - 7.0;
}

double CabinetSimulation::simulatedResponseDb (const CabinetSettings& s, double f) noexcept
{
    const double p = clampUnit (s.micPosition);
    const double d = clampUnit (s.micDistance);
    // The proximity fed to the microphone falls with distance: a distance of 0.1 gives about
    // 0.854, and a distance of 1 gives 0.
    const double q = std::pow (1.0 - d, 1.5);
    const int cabinet = std::clamp (s.cabinet, 0, numCabinets - 1);

    // Centre of the cone: brighter with a presence bump; edge: darker with more low-mid body.
    double a = speakerResponseDb (s.speaker, f) + logisticStepDb (f, 2.5 * (1.0 - p) - 7.0 * p, 1800, 0.4) +
               gaussianBumpDb (f, 2.0 * (1.0 - p), 3500, 0.3) + gaussianBumpDb (f, 1.5 * p, 300, 0.5);

    // The cabinet index is clamped here because it is compared with hornCabinet before
    // cabinetModel clamps it again.
    if (cabinet == hornCabinet)
    {
        const double h = hornResponseDb (f) - 2.0 * p;
        // Power sum of the speaker and horn curves: two equal levels come out about 3.01 dB above
        // either one. The horn loses 2 dB as the position moves from the centre to the edge.
        a = 10.0 * std::log10 (std::pow (10.0, a / 10.0) + std::pow (10.0, h / 10.0));
    }

    // Distance also takes up to 3 dB off above 8 kHz, and the last two terms bound every model at
    // both ends of the band.
    return a + micResponseDb (s.mic, f, q) + cabinetResponseDb (cabinet, f) + logisticStepDb (f, -3.0 * d, 8000, 0.4) +
           highRollOffDb (f, 17000, 24) + lowRollOffDb (f, 25, 24);
}

//==============================================================================
juce::AudioBuffer<float> CabinetSimulation::synthesiseImpulseResponse (const CabinetSettings& settings, double fs)
{
    // n is the smallest power of two, at least 4, that reaches 0.2 s: at 48 kHz, 9600 samples give
    // n = 16384.
    int n = 4;
    while ((double) n < std::trunc (0.2 * fs))
        n *= 2;

    // Log magnitude, mirrored so that the spectrum is real and even.
    std::vector<std::complex<double>> x ((size_t) n);
    const double ln10Over20 = std::log (10.0) / 20.0;

    for (int j = 0; j <= n / 2; ++j)
    {
        // Bin 0 is evaluated at 1 Hz so that the log2 in the shapes never sees 0.
        const double f = std::max ((double) j * fs / (double) n, 1.0);
        // The dB value, floored at -140, becomes the natural log of the magnitude (dB times ln 10
        // / 20).
        const double m = ln10Over20 * std::max (simulatedResponseDb (settings, f), -140.0);
        x[(size_t) j] = m;

        // Bins 0 and n/2 have no mirror, so only the bins between them are copied to n - j.
        if (j > 0 && j < n / 2)
            x[(size_t) (n - j)] = m;
    }

    // Real cepstrum folded onto positive quefrencies gives the minimum-phase spectrum.
    fftInPlace (x, true);

    // fftInPlace with inverse true has just turned the log spectrum into the cepstrum. Doubling
    // bins 1..n/2-1, keeping 0 and n/2 and zeroing the upper half makes it causal.
    for (int j = 1; j < n / 2; ++j)
        x[(size_t) j] *= 2.0;

    for (int j = n / 2 + 1; j < n; ++j)
        x[(size_t) j] = 0.0;

    fftInPlace (x, false);

    // The forward transform gave the complex log spectrum; exp turns it into the minimum-phase
    // spectrum, and the inverse transform below gives the impulse response.
    for (auto& v : x)
        v = std::exp (v);

    fftInPlace (x, true);

    // The response is cut to 0.12 s, which is 5760 samples at 48 kHz and never more than n.
    const int length = std::clamp ((int) std::lround (0.12 * fs), 1, n);
    juce::AudioBuffer<float> result (1, length);
    auto* h = result.getWritePointer (0);

    for (int k = 0; k < length; ++k)
        h[k] = (float) x[(size_t) k].real();

    // Raised-cosine fade over the last quarter.
    const int fade = length / 4;

    // k = 0 multiplies by 1 and the factor falls towards 0 at the end; at 48 kHz the fade is 1440
    // samples.
    for (int k = 0; k < fade; ++k)
        h[length - fade + k] *= (1.0f + std::cos (juce::MathConstants<float>::pi * (float) k / (float) fade)) * 0.5f;

    // One early reflection: running downwards, each sample adds the earlier one as it was before.
    const double d = clampUnit (settings.micDistance);
    // At a distance of 0.1 and 48 kHz the delay is 0.55 ms, which rounds to 26 samples, and the
    // gain is 0.15.
    const int delay = (int) std::lround ((2.0 * d + 0.35) * 0.001 * fs);
    const float gain = (float) (0.3 * d + 0.12);

    for (int k = length - 1; k >= delay && k - delay >= 0; --k)
        h[k] += gain * h[k - delay];

    // The response is scaled to the same level that loaded files are normalised to.
    normaliseImpulseResponse (result, fs);
    return result;
}

//==============================================================================
void CabinetSimulation::normaliseImpulseResponse (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int numChannels = buffer.getNumChannels();
    double sum = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
        sum += measureImpulseResponseLevel (buffer.getReadPointer (ch), buffer.getNumSamples(), sampleRate);

    // The mean over channels sets one gain for all of them, so the balance between channels is
    // kept; with no channels the divisor is still 1.
    const double mean = sum / (double) std::max (1, numChannels);

    // A silent or near-silent buffer is left unscaled rather than multiplied by a huge gain.
    if (mean > 1e-9)
        buffer.applyGain ((float) (1.0 / mean));
}

double CabinetSimulation::measureImpulseResponseLevel (const float* samples, int numSamples, double sampleRate)
{
    // The negated comparison also turns away a NaN sample rate.
    if (samples == nullptr || numSamples <= 0 || ! (sampleRate > 0.0))
        return 0.0;

    // The DFT at each frequency by direct summation; the kernel is advanced by a rotating phasor,
    // re-seeded every block so that rounding cannot build up over a long file.
    constexpr int reseedInterval = 1024;
    double powerSum = 0.0;
    int numFrequencies = 0;

    // This runs 27 frequencies, from 200 Hz rising by a factor of 1.12 each time up to about 3808
    // Hz, so numFrequencies is never 0.
    for (double f = 200.0; f <= 4000.0; f *= 1.12)
    {
        const double w = -2.0 * pi * f / sampleRate;
        const std::complex<double> rotation = std::polar (1.0, w);
        std::complex<double> acc = 0.0;

        for (int start = 0; start < numSamples; start += reseedInterval)
        {
            // Each block restarts the kernel at its exact phase w * start.
            std::complex<double> kernel = std::polar (1.0, w * (double) start);
            const int end = std::min (numSamples, start + reseedInterval);

            for (int i = start; i < end; ++i)
            {
                acc += (double) samples[i] * kernel;
                kernel *= rotation;
            }
        }

        powerSum += std::norm (acc);
        ++numFrequencies;
    }

    // There is no division by numSamples, so the value is a gain: a unit impulse at index 0
    // measures 1, and normalising leaves it unchanged.
    return std::sqrt (powerSum / (double) numFrequencies);
}

//==============================================================================
void CabinetSimulation::fftInPlace (std::vector<std::complex<double>>& data, bool inverse)
{
    const size_t n = data.size();

    // Sizes other than powers of two are only caught by the debug assertion.
    if (n < 2)
        return;

    jassert ((n & (n - 1)) == 0);

    // j holds i with its bits reversed and is stepped like a counter from the top bit down; for n
    // = 8, i = 1 gives j = 4. Swapping only when i < j exchanges each pair once.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Twiddles from one table, each computed directly rather than by repeated multiplication.
    const double sign = inverse ? 1.0 : -1.0;
    // One table of n/2 roots serves every stage.
    std::vector<std::complex<double>> twiddle (n / 2);

    for (size_t k = 0; k < n / 2; ++k)
        twiddle[k] = std::polar (1.0, sign * 2.0 * pi * (double) k / (double) n);

    for (size_t len = 2; len <= n; len <<= 1)
    {
        const size_t half = len / 2;
        // Taking every stride-th entry gives the roots for the current length: for n = 8 and len =
        // 4, the entry for k = 1 is twiddle[2], a quarter turn.
        const size_t stride = n / len;

        for (size_t start = 0; start < n; start += len)
        {
            for (size_t k = 0; k < half; ++k)
            {
                const auto t = twiddle[k * stride] * data[start + k + half];
                const auto u = data[start + k];
                data[start + k] = u + t;
                data[start + k + half] = u - t;
            }
        }
    }

    // Only the inverse scales by 1/n, so a forward transform followed by an inverse one gives back
    // the input.
    if (inverse)
    {
        const double scale = 1.0 / (double) n;

        for (auto& v : data)
            v *= scale;
    }
}
