#include "engine/dsp/TriBandSaturator.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    #define THARNOKE_SATURATOR_SSE2 1
    #include <emmintrin.h>
#else
    #define THARNOKE_SATURATOR_SSE2 0
#endif

namespace
{
constexpr double twoPi = 6.283185307179586;

// Per band: drive range in dB and the level at which the normaliser matches in and out.
constexpr float driveRangeDb[3] = { 22.0f, 30.0f, 30.0f };
constexpr float referenceLevel[3] = { 0.18f, 0.12f, 0.06f };

enum CurveType
{
    tube = 0,
    tape = 1,
    fuzz = 2
};

/** Cube root of a finite v >= 1: an exponent-thirding estimate refined by two Halley steps, which
    is well past float precision and several times cheaper than the library cube root. */
inline double cubeRootOfAtLeastOne (double v) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    bits = bits / 3 + 0x2A9F7893782DA1CEull;
    double c;
    std::memcpy (&c, &bits, sizeof (c));

    for (int i = 0; i < 2; ++i)
    {
        const double c3 = c * c * c;
        c = c * (c3 + 2.0 * v) / (2.0 * c3 + v);
    }
    return c;
}

// TAPE and FUZZ are evaluated in double and rounded once, which gives the correctly rounded float
// curve (the float library functions are within an ulp of it) at a fraction of their cost.
template <int type>
inline float curve (float x) noexcept
{
    if constexpr (type == tape)
    {
        // Below 2^-13 tanh(x) rounds to x itself; beyond +-10 it rounds to +-1.
        if (std::abs (x) < 1.220703125e-4f)
            return x;
        const double y = x > 10.0f ? 10.0 : (x < -10.0f ? -10.0 : (double) x);
        const double e = std::exp (2.0 * y);
        return (float) ((e - 1.0) / (e + 1.0));
    }
    else if constexpr (type == fuzz)
    {
        // u / (1 + u^6)^(1/6), as u over the cube root of sqrt(1 + u^6); no overflow in double.
        const double u = 1.6f * x + 0.15f;
        const double u2 = u * u;
        return (float) (u / cubeRootOfAtLeastOne (std::sqrt (1.0 + u2 * u2 * u2)));
    }
    else
    {
        // The offset and the softer negative knee make the curve asymmetric (even harmonics).
        const float u = x + 0.25f;
        const float u2 = u * u;
        if (u >= 0.0f)
            return u / std::sqrt (1.0f + 1.4f * u2);
        return u / std::sqrt (std::sqrt (1.0f + u2 * u2));
    }
}
/** (curve(x * gain) - zero) * normaliser for a run of samples. */
template <int type>
inline void shapeBand (const float* x, float* out, int length, float gain, float zero, float normaliser) noexcept
{
    for (int i = 0; i < length; ++i)
        out[i] = (curve<type> (x[i] * gain) - zero) * normaliser;
}

#if THARNOKE_SATURATOR_SSE2
/** Two sections that see their samples at the same time, run side by side in one register. Each
    lane does exactly what BiquadSection::process does, including the rounding to float between
    sections, so the result is the same bit for bit. */
struct SectionPair
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    SectionPair (const BiquadSection& first, const BiquadSection& second) noexcept
        : b0 (_mm_set_pd (second.b0, first.b0)),
          b1 (_mm_set_pd (second.b1, first.b1)),
          b2 (_mm_set_pd (second.b2, first.b2)),
          a1 (_mm_set_pd (second.a1, first.a1)),
          a2 (_mm_set_pd (second.a2, first.a2)),
          s1 (_mm_set_pd (second.s1, first.s1)),
          s2 (_mm_set_pd (second.s2, first.s2))
    {
    }

    /** x holds float values widened to double; so does the result. */
    __m128d process (__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return _mm_cvtps_pd (_mm_cvtpd_ps (y));
    }

    void storeStates (BiquadSection& first, BiquadSection& second) const noexcept
    {
        first.s1 = _mm_cvtsd_f64 (s1);
        second.s1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s1, s1));
        first.s2 = _mm_cvtsd_f64 (s2);
        second.s2 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s2, s2));
    }
};

inline float lowLane (__m128d v) noexcept { return (float) _mm_cvtsd_f64 (v); }
inline float highLane (__m128d v) noexcept { return (float) _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
#endif
} // namespace

TriBandSaturator::TriBandSaturator()
{
    // Unity until the first settings arrive, so a first switch-on does not swell from silence.
    outputGain.reset (1.0f);
}

TriBandSaturator::~TriBandSaturator() = default;

float TriBandSaturator::shape (int type, float x) noexcept
{
    switch (type)
    {
        case tape: return curve<tape> (x);
        case fuzz: return curve<fuzz> (x);
        default: return curve<tube> (x);
    }
}

void TriBandSaturator::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = std::max (1, newBlockSize);

    const int stages = sampleRate <= 50000.0 ? 3 : (sampleRate <= 100000.0 ? 2 : 1);
    oversamplingFactor = 1 << stages;
    oversampledRate = sampleRate * oversamplingFactor;

    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        1, (size_t) stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing ((size_t) blockSize);

    wetBuffer.setSize (1, blockSize);
    dryBuffer.setSize (1, blockSize);

    const int slowSteps = LinearSmoother::controlStepsFor (0.04, sampleRate);
    for (auto& band : bands)
    {
        band.drive.setLength (slowSteps);
        band.mix.setLength (LinearSmoother::samplesFor (0.03, oversampledRate));
    }

    lowCrossover.setLength (slowSteps);
    highCrossover.setLength (slowSteps);
    outputGain.setLength (LinearSmoother::samplesFor (0.03, sampleRate));
    onRamp.setLength (LinearSmoother::samplesFor (0.03, sampleRate));

    levelDecay = (float) std::exp (-1.0 / (0.15 * oversampledRate));

    const double dcCoefficient = std::exp (-twoPi * std::min (0.49 * oversampledRate, 10.0) / oversampledRate);
    for (auto& band : bands)
        band.dcBlocker.coefficient = dcCoefficient;

    reset();
}

void TriBandSaturator::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();

    lowMidSplit.reset();
    midHighSplit.reset();
    lowAllPass.reset();

    for (auto& band : bands)
    {
        band.dcBlocker.previousInput = 0.0;
        band.dcBlocker.previousOutput = 0.0;
        band.drive.snap();
        band.mix.snap();
        band.lastDrive = -1.0f;
        band.level = 0.0f;
    }

    lowCrossover.snap();
    highCrossover.snap();
    outputGain.snap();
    onRamp.snap();

    lastLowCrossover = -1.0f;
    lastHighCrossover = -1.0f;
    controlCounter = 0;
}

void TriBandSaturator::setParameters (const SaturationSettings& s) noexcept
{
    const float drives[3] = { s.lowDrive, s.midDrive, s.highDrive };
    const float mixes[3] = { s.lowMix, s.midMix, s.highMix };

    const float low = std::clamp (s.lowCrossover, 60.0f, 1000.0f);
    const float high = std::min (std::max (s.highCrossover, 2.0f * low), 8000.0f);

    if (s.enabled && isFullyOff())
    {
        // Switched on from off: start at the settings instead of ramping from where it stopped.
        reset();

        for (int b = 0; b < 3; ++b)
        {
            bands[b].drive.reset (std::clamp (drives[b], 0.0f, 1.0f));
            bands[b].mix.reset (std::clamp (mixes[b], 0.0f, 1.0f));
        }

        lowCrossover.reset (low);
        highCrossover.reset (high);
    }

    const int newType = std::clamp (s.type, 0, 2);
    if (newType != curveType)
    {
        curveType = newType;

        // The normalisers belong to the curve: recompute them at the next control step.
        for (auto& band : bands)
            band.lastDrive = -1.0f;
    }

    for (int b = 0; b < 3; ++b)
    {
        bands[b].drive.setTarget (std::clamp (drives[b], 0.0f, 1.0f));
        bands[b].mix.setTarget (std::clamp (mixes[b], 0.0f, 1.0f));
    }

    lowCrossover.setTarget (low);
    highCrossover.setTarget (high);

    const float outputDb = s.outputDb;
    outputGain.setTarget (outputDb <= -100.0f ? 0.0f : std::pow (10.0f, outputDb / 20.0f));
    onRamp.setTarget (s.enabled ? 1.0f : 0.0f);
}

void TriBandSaturator::updateDrive (int b) noexcept
{
    auto& band = bands[b];
    const float d = band.drive.next();

    if (std::abs (d - band.lastDrive) < 1e-5f)
        return;

    band.lastDrive = d;
    band.driveGain = std::pow (10.0f, driveRangeDb[b] * d / 20.0f);

    const float reference = referenceLevel[b];
    const float swing = std::abs (shape (curveType, reference * band.driveGain) - shape (curveType, 0.0f));
    band.normaliser = swing > 1e-7f ? reference / swing : 1.0f;
}

void TriBandSaturator::controlUpdate() noexcept
{
    const float low = lowCrossover.next();
    const float high = highCrossover.next();

    if (std::abs (low - lastLowCrossover) > 0.01f || std::abs (high - lastHighCrossover) > 0.01f)
    {
        lastLowCrossover = low;
        lastHighCrossover = high;
        lowMidSplit.setup (oversampledRate, low);
        midHighSplit.setup (oversampledRate, high);
        makeAllPass (lowAllPass, oversampledRate, high);
    }

    for (int b = 0; b < 3; ++b)
        updateDrive (b);
}

void TriBandSaturator::splitBands (const float* input, int length, float* low, float* mid, float* high) noexcept
{
    // The all-pass gives the low band the phase turn of the mid/high split, so the bands sum flat.
#if THARNOKE_SATURATOR_SSE2
    // The low and the high side of each crossover run as pairs: one register, half the instructions.
    SectionPair first (lowMidSplit.lowPass1, lowMidSplit.highPass1);
    SectionPair second (lowMidSplit.lowPass2, lowMidSplit.highPass2);
    SectionPair third (midHighSplit.lowPass1, midHighSplit.highPass1);
    SectionPair fourth (midHighSplit.lowPass2, midHighSplit.highPass2);
    auto allPass = lowAllPass;

    for (int i = 0; i < length; ++i)
    {
        const __m128d lowAndRest = second.process (first.process (_mm_set1_pd ((double) input[i])));
        low[i] = allPass.process (lowLane (lowAndRest));
        const __m128d midAndHigh = fourth.process (third.process (_mm_unpackhi_pd (lowAndRest, lowAndRest)));
        mid[i] = lowLane (midAndHigh);
        high[i] = highLane (midAndHigh);
    }

    first.storeStates (lowMidSplit.lowPass1, lowMidSplit.highPass1);
    second.storeStates (lowMidSplit.lowPass2, lowMidSplit.highPass2);
    third.storeStates (midHighSplit.lowPass1, midHighSplit.highPass1);
    fourth.storeStates (midHighSplit.lowPass2, midHighSplit.highPass2);
    lowAllPass = allPass;
#else
    auto lowMid = lowMidSplit;
    auto midHigh = midHighSplit;
    auto allPass = lowAllPass;

    for (int i = 0; i < length; ++i)
    {
        const float x = input[i];
        const float rest = lowMid.processHigh (x);
        low[i] = allPass.process (lowMid.processLow (x));
        mid[i] = midHigh.processLow (rest);
        high[i] = midHigh.processHigh (rest);
    }

    lowMidSplit = lowMid;
    midHighSplit = midHigh;
    lowAllPass = allPass;
#endif
}

template <int type>
void TriBandSaturator::processOversampled (float* data, int numOversampled) noexcept
{
    float peak[3] = { 0.0f, 0.0f, 0.0f };
    const int period = controlStep * oversamplingFactor;

    // Cut the block at the control steps, so the per-sample loop runs free of control work.
    for (int i = 0; i < numOversampled;)
    {
        if (--controlCounter <= 0)
        {
            controlCounter = period;
            controlUpdate();
        }

        const int length = std::min (controlCounter, numOversampled - i);
        controlCounter -= length - 1;
        processSegment<type> (data + i, length, peak);
        i += length;
    }

    const float blockDecay = (float) std::pow ((double) levelDecay, (double) numOversampled);

    for (int b = 0; b < 3; ++b)
    {
        auto& band = bands[b];
        band.level = peak[b] > band.level ? peak[b] : band.level * blockDecay;
        bandLevel[b] = std::isfinite (band.level) ? band.level : 0.0f;
    }
}

template <int type>
void TriBandSaturator::processSegment (float* data, int length, float* peak) noexcept
{
    // Two passes over the segment: the crossover sections first, then each band's curve, blocker
    // and mix. Short independent loops over local copies overlap far better in the CPU than one
    // long per-sample chain through nine sections and three curves.
    float split[3][maxSegment];

    splitBands (data, length, split[0], split[1], split[2]);

    const float zero = curve<type> (0.0f);

    for (int b = 0; b < 3; ++b)
    {
        auto& band = bands[b];
        float* y = split[b];
        auto mix = band.mix;
        auto dc = band.dcBlocker;
        float bandPeak = peak[b];

        if (mix.countdown == 0 && mix.current <= 0.0f)
        {
            // Mix resting at zero: the band passes clean and the blocker's output decays.
            for (int i = 0; i < length; ++i)
            {
                dc.previousOutput = dc.coefficient * (dc.previousOutput - dc.previousInput);
                dc.previousInput = 0.0;
                bandPeak = std::max (bandPeak, std::abs (y[i]));
            }
        }
        else
        {
            // The curve first, over the whole segment: its samples do not depend on each other,
            // so this loop runs at full width; only the blocker and the mix below are sequential.
            float shaped[maxSegment];
            shapeBand<type> (y, shaped, length, band.driveGain, zero, band.normaliser);

            for (int i = 0; i < length; ++i)
            {
                const float m = mix.next();

                if (m > 0.0f)
                {
                    const double s = shaped[i];
                    const double out = dc.coefficient * (s - dc.previousInput + dc.previousOutput);
                    dc.previousInput = s;
                    dc.previousOutput = out;
                    y[i] = (float) (y[i] + m * (out - y[i]));
                }
                else
                {
                    dc.previousOutput = dc.coefficient * (dc.previousOutput - dc.previousInput);
                    dc.previousInput = 0.0;
                }

                bandPeak = std::max (bandPeak, std::abs (y[i]));
            }
        }

        band.mix = mix;
        band.dcBlocker = dc;
        peak[b] = bandPeak;
    }

    for (int i = 0; i < length; ++i)
        data[i] = split[0][i] + split[1][i] + split[2][i];
}

void TriBandSaturator::process (float* samples, int numSamples) noexcept
{
    if (oversampler == nullptr || isFullyOff())
        return;

    const int n = std::min (numSamples, blockSize);
    if (n <= 0)
        return;

    float* wet = wetBuffer.getWritePointer (0);
    float* dry = dryBuffer.getWritePointer (0);
    std::copy (samples, samples + n, wet);
    std::copy (samples, samples + n, dry);

    auto wetBlock = juce::dsp::AudioBlock<float> (wetBuffer).getSubBlock (0, (size_t) n);
    auto up = oversampler->processSamplesUp (wetBlock);
    float* oversampled = up.getChannelPointer (0);
    const int numOversampled = (int) up.getNumSamples();

    switch (curveType)
    {
        case tape: processOversampled<tape> (oversampled, numOversampled); break;
        case fuzz: processOversampled<fuzz> (oversampled, numOversampled); break;
        default: processOversampled<tube> (oversampled, numOversampled); break;
    }

    oversampler->processSamplesDown (wetBlock);

    for (int i = 0; i < n; ++i)
    {
        const float on = onRamp.next();
        const float g = outputGain.next();
        samples[i] = dry[i] + on * (g * wet[i] - dry[i]);
    }

    if (isFullyOff())
        reset();
}
