#include "engine/dsp/TriBandSaturator.h"

#include "engine/dsp/BiquadPair.h"
#include "engine/dsp/CpuLevel.h"
#include "engine/dsp/HalfBandOversampler.h"
#include "engine/dsp/HalfBandSections.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if THARNOKE_CPU_LEVELS
#include "engine/dsp/BandSplitPipeline.h"
#include "engine/dsp/VectorLanes.h"

#include <emmintrin.h>
#endif

namespace
{
constexpr double twoPi = 6.283185307179586;

// Per band: drive range in dB and the level at which the normaliser matches in and out.
constexpr float driveRangeDb[3] = {22.0f, 30.0f, 30.0f};
constexpr float referenceLevel[3] = {0.18f, 0.12f, 0.06f};

enum CurveType
{
    tube = 0,
    tape = 1,
    fuzz = 2
};

// FUZZ saturates to +-1 in float long before |u| reaches this; clamping keeps sqrt(1 + u^6)
// within float range for the cube root's first estimate.
constexpr float fuzzLimit = 1.0e6f;
constexpr std::uint32_t cubeRootMagic = 0x2A5137A0u;

/** Cube root of v >= 1 (at most 1e18): a float estimate from a third of the exponent bits (within
    4 %), then two Halley steps in double, which leave it accurate to 1e-14 - far past float
    precision, and several times cheaper than the library cube root. */
inline double cubeRootOfAtLeastOne (double v) noexcept
{
    const float approximate = (float) v;
    std::uint32_t bits;
    std::memcpy (&bits, &approximate, sizeof (bits));
    bits = bits / 3 + cubeRootMagic;
    float estimate;
    std::memcpy (&estimate, &bits, sizeof (estimate));

    double c = estimate;
    for (int i = 0; i < 2; ++i)
    {
        const double c3 = c * c * c;
        c = c * (c3 + 2.0 * v) / (2.0 * c3 + v);
    }
    return c;
}

// exp(2y) - 1 is split as 2^k (e^r - 1) + (2^k - 1), |r| <= ln2 / 2, so small arguments keep their
// precision; ln2 comes in two parts so that k * ln2High is exact.
constexpr double inverseLn2 = 1.4426950408889634;
constexpr double ln2High = 6.93147180369123816490e-01;
constexpr double ln2Low = 1.90821492927058770002e-10;

/** e^r - 1 for |r| <= ln2 / 2 by its Taylor series to r^11 / 11!, good to 2e-14 relative. */
inline double expm1Reduced (double r) noexcept
{
    double p = 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    return p * r;
}

// TAPE and FUZZ are evaluated in double and rounded once, which gives the correctly rounded float
// curve (the float library functions are within an ulp of it) at a fraction of their cost. The
// vector versions below do the very same operations lane by lane, so both paths agree bit for bit.
template <int type> inline float curve (float x) noexcept
{
    if constexpr (type == tape)
    {
        if (std::isnan (x))
            return x;

        // tanh(y) = m / (m + 2) with m = exp(2y) - 1; beyond +-10 tanh rounds to +-1 anyway.
        const double y = x > 10.0f ? 10.0 : (x < -10.0f ? -10.0 : (double) x);
        const double t = 2.0 * y;
        const double k = std::nearbyint (t * inverseLn2);
        const double scale = std::ldexp (1.0, (int) k);
        const double m = scale * expm1Reduced ((t - k * ln2High) - k * ln2Low) + (scale - 1.0);
        return (float) (m / (m + 2.0));
    }
    else if constexpr (type == fuzz)
    {
        // u / (1 + u^6)^(1/6), as u over the cube root of sqrt(1 + u^6).
        float uf = 1.6f * x + 0.15f;
        uf = uf > fuzzLimit ? fuzzLimit : (uf < -fuzzLimit ? -fuzzLimit : uf);
        const double u = uf;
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

#if THARNOKE_CPU_LEVELS
/** TUBE four samples at a time: the same float operations as the scalar curve, lane by lane,
    with both knees computed and the right one picked by the sign of u. */
template <>
inline void shapeBand<tube> (const float* x, float* out, int length, float gain, float zero, float normaliser) noexcept
{
    const __m128 g = _mm_set1_ps (gain);
    const __m128 offset = _mm_set1_ps (0.25f);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 slope = _mm_set1_ps (1.4f);
    const __m128 z = _mm_set1_ps (zero);
    const __m128 n = _mm_set1_ps (normaliser);

    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        const __m128 u = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (x + i), g), offset);
        const __m128 u2 = _mm_mul_ps (u, u);
        const __m128 isPositive = _mm_cmpge_ps (u, _mm_setzero_ps());
        const int signs = _mm_movemask_ps (isPositive);

        // A bass wave keeps its sign for thousands of oversampled samples: mostly only one knee
        // is needed, and the divisions and roots are the costly part.
        __m128 c;
        if (signs == 0xF)
            c = _mm_div_ps (u, _mm_sqrt_ps (_mm_add_ps (one, _mm_mul_ps (slope, u2))));
        else if (signs == 0)
            c = _mm_div_ps (u, _mm_sqrt_ps (_mm_sqrt_ps (_mm_add_ps (one, _mm_mul_ps (u2, u2)))));
        else
        {
            const __m128 positive = _mm_div_ps (u, _mm_sqrt_ps (_mm_add_ps (one, _mm_mul_ps (slope, u2))));
            const __m128 negative = _mm_div_ps (u, _mm_sqrt_ps (_mm_sqrt_ps (_mm_add_ps (one, _mm_mul_ps (u2, u2)))));
            c = _mm_or_ps (_mm_and_ps (isPositive, positive), _mm_andnot_ps (isPositive, negative));
        }
        _mm_storeu_ps (out + i, _mm_mul_ps (_mm_sub_ps (c, z), n));
    }

    for (; i < length; ++i)
        out[i] = (curve<tube> (x[i] * gain) - zero) * normaliser;
}

/** TAPE four samples at a time, as two pairs of doubles: the same operations as the scalar curve,
    lane by lane, with 2^k built directly in the exponent bits. */
template <>
inline void shapeBand<tape> (const float* x, float* out, int length, float gain, float zero, float normaliser) noexcept
{
    const __m128 g = _mm_set1_ps (gain);
    const __m128 upper = _mm_set1_ps (10.0f);
    const __m128 lower = _mm_set1_ps (-10.0f);
    const __m128 z = _mm_set1_ps (zero);
    const __m128 n = _mm_set1_ps (normaliser);
    const __m128d one = _mm_set1_pd (1.0);
    const __m128d two = _mm_set1_pd (2.0);
    const __m128i exponentBias = _mm_set1_epi32 (1023);

    auto pair = [&] (__m128 xf) noexcept
    {
        const __m128d t = _mm_mul_pd (two, _mm_cvtps_pd (xf));
        const __m128i ki = _mm_cvtpd_epi32 (_mm_mul_pd (t, _mm_set1_pd (inverseLn2)));
        const __m128d k = _mm_cvtepi32_pd (ki);
        const __m128d r =
            _mm_sub_pd (_mm_sub_pd (t, _mm_mul_pd (k, _mm_set1_pd (ln2High))), _mm_mul_pd (k, _mm_set1_pd (ln2Low)));

        __m128d p = _mm_set1_pd (1.0 / 39916800.0);
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 3628800.0));
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 362880.0));
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 40320.0));
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 5040.0));
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 720.0));
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 120.0));
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 24.0));
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (1.0 / 6.0));
        p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (0.5));
        p = _mm_add_pd (_mm_mul_pd (p, r), one);
        const __m128d q = _mm_mul_pd (p, r);

        const __m128i biased = _mm_unpacklo_epi32 (_mm_add_epi32 (ki, exponentBias), _mm_setzero_si128());
        const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (biased, 52));
        const __m128d m = _mm_add_pd (_mm_mul_pd (scale, q), _mm_sub_pd (scale, one));
        return _mm_cvtpd_ps (_mm_div_pd (m, _mm_add_pd (m, two)));
    };

    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        const __m128 y = _mm_min_ps (upper, _mm_max_ps (lower, _mm_mul_ps (_mm_loadu_ps (x + i), g)));
        const __m128 c = _mm_movelh_ps (pair (y), pair (_mm_movehl_ps (y, y)));
        _mm_storeu_ps (out + i, _mm_mul_ps (_mm_sub_ps (c, z), n));
    }

    for (; i < length; ++i)
        out[i] = (curve<tape> (x[i] * gain) - zero) * normaliser;
}

/** FUZZ four samples at a time, as two pairs of doubles: the same operations as the scalar curve,
    lane by lane, with the cube root's estimate done on the integer lanes. */
template <>
inline void shapeBand<fuzz> (const float* x, float* out, int length, float gain, float zero, float normaliser) noexcept
{
    const __m128 g = _mm_set1_ps (gain);
    const __m128 slope = _mm_set1_ps (1.6f);
    const __m128 offset = _mm_set1_ps (0.15f);
    const __m128 upper = _mm_set1_ps (fuzzLimit);
    const __m128 lower = _mm_set1_ps (-fuzzLimit);
    const __m128 z = _mm_set1_ps (zero);
    const __m128 n = _mm_set1_ps (normaliser);
    const __m128d one = _mm_set1_pd (1.0);
    const __m128d two = _mm_set1_pd (2.0);
    const __m128i third = _mm_set1_epi32 ((int) 0xAAAAAAABu); // b / 3 == (b * third) >> 33
    const __m128i magic = _mm_set1_epi32 ((int) cubeRootMagic);

    auto pair = [&] (__m128 u2f) noexcept
    {
        const __m128d u = _mm_cvtps_pd (u2f);
        const __m128d u2 = _mm_mul_pd (u, u);
        const __m128d v = _mm_sqrt_pd (_mm_add_pd (one, _mm_mul_pd (_mm_mul_pd (u2, u2), u2)));

        const __m128i bits = _mm_shuffle_epi32 (_mm_castps_si128 (_mm_cvtpd_ps (v)), _MM_SHUFFLE (1, 1, 0, 0));
        const __m128i thirds = _mm_add_epi32 (_mm_srli_epi64 (_mm_mul_epu32 (bits, third), 33), magic);
        __m128d c = _mm_cvtps_pd (_mm_castsi128_ps (_mm_shuffle_epi32 (thirds, _MM_SHUFFLE (2, 0, 2, 0))));

        for (int k = 0; k < 2; ++k)
        {
            const __m128d c3 = _mm_mul_pd (_mm_mul_pd (c, c), c);
            c = _mm_div_pd (_mm_mul_pd (c, _mm_add_pd (c3, _mm_mul_pd (two, v))), _mm_add_pd (_mm_mul_pd (two, c3), v));
        }

        return _mm_cvtpd_ps (_mm_div_pd (u, c));
    };

    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        __m128 u = _mm_add_ps (_mm_mul_ps (slope, _mm_mul_ps (_mm_loadu_ps (x + i), g)), offset);
        u = _mm_min_ps (upper, _mm_max_ps (lower, u));
        const __m128 c = _mm_movelh_ps (pair (u), pair (_mm_movehl_ps (u, u)));
        _mm_storeu_ps (out + i, _mm_mul_ps (_mm_sub_ps (c, z), n));
    }

    for (; i < length; ++i)
        out[i] = (curve<fuzz> (x[i] * gain) - zero) * normaliser;
}

/** One band's DC blocker and mix over a segment while its mix holds at m > 0. */
struct SteadyBlend
{
    const float* shaped;
    float* y;
    double coefficient, previousInput, previousOutput;
    float m, peak;
    int band;
};

/** The blockers and mixes of count bands with steady mixes, side by side, four samples a step
    (shaped[-1] holds the blocker's previous input, so the inputs one sample back load whole): each
    blocker's recurrence is unrolled over the four (each output is the decayed previous output plus
    the decayed input differences since), so its chain takes one step per four samples. Returns how
    many samples it did; the rest, fewer than four, are the caller's. */
template <int count>
THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE int blendSteadyMixes (SteadyBlend* runs, int length) noexcept
{
    using namespace lanes;

    Quad decay[count], decay2[count], powers[count], amount[count], output[count];
    Floats4 peaks[count];
    for (int b = 0; b < count; ++b)
    {
        const double c = runs[b].coefficient;
        decay[b] = broadcast (c);
        decay2[b] = broadcast (c * c);
        powers[b] = Quad{c, c * c, c * c * c, (c * c) * (c * c)};
        amount[b] = broadcast ((double) runs[b].m);
        output[b] = broadcast (runs[b].previousOutput);
        peaks[b] = Floats4{} + runs[b].peak;
    }

    int i = 0;
    for (; i + 4 <= length; i += 4)
    {
        for (int b = 0; b < count; ++b)
        {
            const Quad s = load (runs[b].shaped + i);
            const Quad differences = decay[b] * (s - load (runs[b].shaped + i - 1));
            Quad sums = differences + decay[b] * __builtin_shufflevector (differences, Quad{}, 4, 0, 1, 2);
            sums = sums + decay2[b] * __builtin_shufflevector (sums, Quad{}, 4, 4, 0, 1);
            const Quad blocked = sums + powers[b] * output[b];
            output[b] = __builtin_shufflevector (blocked, blocked, 3, 3, 3, 3);

            float* y = runs[b].y + i;
            const Quad dry = load (y);
            const Floats4 mixed = toFloats (dry + amount[b] * (blocked - dry));
            store (y, mixed);

            // As std::max (peak, |y|): a NaN sample leaves the peak alone.
            const Floats4 magnitude = (Floats4) ((Ints4) mixed & 0x7fffffff);
            const Ints4 larger = magnitude > peaks[b];
            peaks[b] = (Floats4) (((Ints4) magnitude & larger) | ((Ints4) peaks[b] & ~larger));
        }
    }

    for (int b = 0; b < count; ++b)
    {
        if (i > 0)
            runs[b].previousInput = runs[b].shaped[i - 1];
        runs[b].previousOutput = output[b][0];
        for (int k = 0; k < 4; ++k)
            runs[b].peak = std::max (runs[b].peak, peaks[b][k]);
    }
    return i;
}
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
        case tape:
            return curve<tape> (x);
        case fuzz:
            return curve<fuzz> (x);
        default:
            return curve<tube> (x);
    }
}

void TriBandSaturator::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = std::max (1, newBlockSize);

    const int stages = sampleRate <= 50000.0 ? 3 : (sampleRate <= 100000.0 ? 2 : 1);
    oversamplingFactor = 1 << stages;
    oversampledRate = sampleRate * oversamplingFactor;

    oversampler = std::make_unique<HalfBandOversampler> (1, stages);
    oversampler->initProcessing (blockSize);

    wetBuffer.setSize (1, blockSize);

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
    const float drives[3] = {s.lowDrive, s.midDrive, s.highDrive};
    const float mixes[3] = {s.lowMix, s.midMix, s.highMix};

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

template <typename Load>
void TriBandSaturator::splitBands (Load&& load, int length, float* low, float* mid, float* high) noexcept
{
    // The all-pass gives the low band the phase turn of the mid/high split, so the bands sum flat.
#if THARNOKE_CPU_LEVELS
    // The low and the high side of each crossover run as pairs: one register, half the instructions.
    BiquadPair first (lowMidSplit.lowPass1, lowMidSplit.highPass1);
    BiquadPair second (lowMidSplit.lowPass2, lowMidSplit.highPass2);
    BiquadPair third (midHighSplit.lowPass1, midHighSplit.highPass1);
    BiquadPair fourth (midHighSplit.lowPass2, midHighSplit.highPass2);
    auto allPass = lowAllPass;

    // A four-stage pipeline, each stage one sample behind the one before: the stages of one
    // iteration are independent, so they overlap instead of waiting for each other.
    __m128d afterFirst = _mm_setzero_pd(), afterSecond = _mm_setzero_pd(), afterThird = _mm_setzero_pd();

    for (int i = 0; i < length + 3; ++i)
    {
        if (i >= 3)
        {
            const __m128d midAndHigh = fourth.process (afterThird);
            mid[i - 3] = BiquadPair::lowLane (midAndHigh);
            high[i - 3] = BiquadPair::highLane (midAndHigh);
        }

        if (i >= 2 && i < length + 2)
        {
            low[i - 2] = allPass.process (BiquadPair::lowLane (afterSecond));
            afterThird = third.process (_mm_unpackhi_pd (afterSecond, afterSecond));
        }

        if (i >= 1 && i < length + 1)
            afterSecond = second.process (afterFirst);

        if (i < length)
            afterFirst = first.process (_mm_set1_pd ((double) load (i)));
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
        const float x = load (i);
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
void TriBandSaturator::processOversampled (float* data, int numOversampled, const float* source) noexcept
{
    float peak[3] = {0.0f, 0.0f, 0.0f};
    const int period = controlStep * oversamplingFactor;
#if THARNOKE_CPU_LEVELS
    const auto segment =
        tn::cpu::pick (&TriBandSaturator::processSegment<type>, &TriBandSaturator::processSegmentAvx2<type>);
#else
    const auto segment = &TriBandSaturator::processSegment<type>;
#endif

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
        const float* segmentSource = source != nullptr ? source + i / maxOversampling : nullptr;
        (this->*segment) (data + i, length, peak, segmentSource);
        i += length;
    }

    const float blockDecay = (float) std::pow ((double) levelDecay, (double) numOversampled);

    for (int b = 0; b < 3; ++b)
    {
        auto& band = bands[b];
        band.level = peak[b] > band.level ? peak[b] : band.level * blockDecay;
        bandLevel[b].store (std::isfinite (band.level) ? band.level : 0.0f, std::memory_order_relaxed);
    }
}

#if THARNOKE_CPU_LEVELS
template <int type>
THARNOKE_TARGET_AVX2 void TriBandSaturator::processSegmentAvx2 (float* data, int length, float* peak,
                                                                const float* source) noexcept
{
    // The two passes of processSegment: the split, then each band's curve, blocker and mix.
    alignas (32) float split[3][maxSegment];
    float* const low = split[0];
    float* const mid = split[1];
    float* const high = split[2];
    BandSplitPipeline pipeline (lowMidSplit, midHighSplit, lowAllPass);
    constexpr int depth = BandSplitPipeline::depth;

    if (source != nullptr)
    {
        // Each base-rate sample is up-sampled as the split reaches its eight oversampled samples,
        // so the up-sampling filters' recurrences overlap with the crossover's. The segment is a
        // whole number of base-rate samples.
        jassert (length >= maxOversampling && length % maxOversampling == 0);
        halfband::EightTimesUp up (upStages);
        float eight[maxOversampling];
        const auto upSample = [&] (float x) noexcept
        {
            up.step (x, x,
                     [&] (int m, halfband::Lanes y) noexcept
                     {
                         eight[2 * m] = y[0];
                         eight[2 * m + 1] = y[1];
                     });
        };

        upSample (source[0]);
        for (int k = 0; k < depth; ++k)
            pipeline.step<true> (eight[k], k, length, low, mid, high);
        for (int k = depth; k < maxOversampling; ++k)
            pipeline.step<false> (eight[k], k, length, low, mid, high);

        for (int j = 1; j < length / maxOversampling; ++j)
        {
            upSample (source[j]);

            // Unrolled, so the eight samples stay in registers between the up-sampling and the split.
#pragma GCC unroll 8
            for (int k = 0; k < maxOversampling; ++k)
                pipeline.step<false> (eight[k], maxOversampling * j + k, length, low, mid, high);
        }
        up.saveTo (upStages);
    }
    else
    {
        for (int i = 0; i < std::min (depth, length); ++i)
            pipeline.step<true> (data[i], i, length, low, mid, high);
        for (int i = depth; i < length; ++i)
            pipeline.step<false> (data[i], i, length, low, mid, high);
    }

    for (int i = length; i < length + depth; ++i)
        pipeline.step<true> (0.0, i, length, low, mid, high);
    pipeline.saveTo (lowMidSplit, midHighSplit, lowAllPass);

    const float zero = curve<type> (0.0f);

    // The curves first, over the whole segment: their samples do not depend on each other, so
    // these loops run at full width; only the blockers and the mixes below are sequential.
    // Each band's shaped samples start one register in, so the blockers can load the sample before.
    alignas (32) float shapedStore[3][4 + maxSegment];
    float* const shaped[3] = {shapedStore[0] + 4, shapedStore[1] + 4, shapedStore[2] + 4};
    SteadyBlend steady[3];
    int numSteady = 0;

    for (int b = 0; b < 3; ++b)
    {
        auto& band = bands[b];
        float* y = split[b];

        if (band.mix.countdown == 0 && band.mix.current <= 0.0f)
        {
            // Mix resting at zero: the band passes clean and the blocker's output decays.
            float bandPeak = peak[b];
            for (int i = 0; i < length; ++i)
            {
                decayBlocker (band.dcBlocker);
                bandPeak = std::max (bandPeak, std::abs (y[i]));
            }
            peak[b] = bandPeak;
            continue;
        }

        shapeBand<type> (y, shaped[b], length, band.driveGain, zero, band.normaliser);

        const auto& dc = band.dcBlocker;
        if (band.mix.countdown == 0)
        {
            shaped[b][-1] = (float) dc.previousInput; // a float widened, so exact
            steady[numSteady++] = {shaped[b], y, dc.coefficient, dc.previousInput, dc.previousOutput, band.mix.current,
                                   peak[b],   b};
            continue;
        }

        // Mix ramping: sample by sample.
        float bandPeak = peak[b];
        for (int i = 0; i < length; ++i)
            bandPeak = std::max (bandPeak, mixBandSample (band.mix, band.dcBlocker, shaped[b][i], y[i]));
        peak[b] = bandPeak;
    }

    // The bands whose mixes hold still run side by side; their last few samples one by one.
    const int done = numSteady == 3   ? blendSteadyMixes<3> (steady, length)
                     : numSteady == 2 ? blendSteadyMixes<2> (steady, length)
                     : numSteady == 1 ? blendSteadyMixes<1> (steady, length)
                                      : 0;
    for (int r = 0; r < numSteady; ++r)
    {
        const auto& run = steady[r];
        auto& band = bands[run.band];
        band.dcBlocker.previousInput = run.previousInput;
        band.dcBlocker.previousOutput = run.previousOutput;
        float bandPeak = run.peak;
        for (int i = done; i < length; ++i)
            bandPeak = std::max (bandPeak, mixBandSample (band.mix, band.dcBlocker, run.shaped[i], run.y[i]));
        peak[run.band] = bandPeak;
    }

    for (int i = 0; i < length; ++i)
        data[i] = low[i] + mid[i] + high[i];
}

#endif

template <int type>
void TriBandSaturator::processSegment (float* data, int length, float* peak, const float* source) noexcept
{
    // Two passes over the segment: the crossover sections first, then each band's curve, blocker
    // and mix. Short independent loops over local copies overlap far better in the CPU than one
    // long per-sample chain through nine sections and three curves.
    float split[3][maxSegment];

    if (source != nullptr)
    {
        // Each base-rate sample is up-sampled as the split reaches its eight oversampled samples,
        // so the up-sampling filters' recurrences overlap with the crossover's.
        halfband::EightTimesUp up (upStages);
        float eight[maxOversampling];
        const auto load = [&] (int i) noexcept
        {
            const int k = i % maxOversampling;
            if (k == 0)
            {
                const float x = source[i / maxOversampling];
                up.step (x, x,
                         [&] (int m, halfband::Lanes y) noexcept
                         {
                             eight[2 * m] = y[0];
                             eight[2 * m + 1] = y[1];
                         });
            }
            return eight[k];
        };
        splitBands (load, length, split[0], split[1], split[2]);
        up.saveTo (upStages);
    }
    else
    {
        splitBands ([data] (int i) noexcept { return data[i]; }, length, split[0], split[1], split[2]);
    }

    const float zero = curve<type> (0.0f);

    // The curves first, over the whole segment: their samples do not depend on each other, so
    // these loops run at full width; only the blockers and the mixes below are sequential.
    float shaped[3][maxSegment];
    bool resting[3];
    for (int b = 0; b < 3; ++b)
    {
        const auto& band = bands[b];
        resting[b] = band.mix.countdown == 0 && band.mix.current <= 0.0f;
        if (! resting[b])
            shapeBand<type> (split[b], shaped[b], length, band.driveGain, zero, band.normaliser);
    }

    LinearSmoother mix[3] = {bands[0].mix, bands[1].mix, bands[2].mix};
    DcBlocker dc[3] = {bands[0].dcBlocker, bands[1].dcBlocker, bands[2].dcBlocker};
    float bandPeak[3] = {peak[0], peak[1], peak[2]};

    if (! (resting[0] || resting[1] || resting[2]))
    {
        // All three bands in one loop: their blocker recurrences are independent and overlap.
        for (int i = 0; i < length; ++i)
            for (int b = 0; b < 3; ++b)
                bandPeak[b] = std::max (bandPeak[b], mixBandSample (mix[b], dc[b], shaped[b][i], split[b][i]));
    }
    else
    {
        for (int b = 0; b < 3; ++b)
        {
            float* y = split[b];

            if (resting[b])
            {
                // Mix resting at zero: the band passes clean and the blocker's output decays.
                for (int i = 0; i < length; ++i)
                {
                    decayBlocker (dc[b]);
                    bandPeak[b] = std::max (bandPeak[b], std::abs (y[i]));
                }
            }
            else
            {
                for (int i = 0; i < length; ++i)
                    bandPeak[b] = std::max (bandPeak[b], mixBandSample (mix[b], dc[b], shaped[b][i], y[i]));
            }
        }
    }

    for (int b = 0; b < 3; ++b)
    {
        bands[b].mix = mix[b];
        bands[b].dcBlocker = dc[b];
        peak[b] = bandPeak[b];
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

    // The block stays as it came (the dry signal) until the last loop; the wet one comes back from
    // the down-sampling into wetBuffer.
    const float* dry = samples;
    float* wet = wetBuffer.getWritePointer (0);

    // At 8x the up-sampling runs inside the band split; the segments then start and end on
    // base-rate samples, as the control step is a whole number of them.
    const bool fused = oversamplingFactor == maxOversampling && oversampler->fusedUpStages (upStages);
    float* oversampled = fused ? oversampler->getOversampled()[0] : oversampler->processSamplesUp (&dry, n)[0];
    const float* source = fused ? dry : nullptr;
    const int numOversampled = n * oversamplingFactor;

    switch (curveType)
    {
        case tape:
            processOversampled<tape> (oversampled, numOversampled, source);
            break;
        case fuzz:
            processOversampled<fuzz> (oversampled, numOversampled, source);
            break;
        default:
            processOversampled<tube> (oversampled, numOversampled, source);
            break;
    }

    if (fused)
        oversampler->finishUp();

    oversampler->processSamplesDown (&wet, n);

    for (int i = 0; i < n; ++i)
    {
        const float on = onRamp.next();
        const float g = outputGain.next();
        samples[i] = samples[i] + on * (g * wet[i] - samples[i]);
    }

    if (isFullyOff())
        reset();
}
