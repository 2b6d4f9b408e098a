#include "engine/dsp/DecibelRuns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/dsp/CpuLevel.h"

namespace
{
constexpr double ln2 = 0.6931471805599453;
constexpr double decibelsPerNeper = 8.685889638065035;    // 20 / ln 10
constexpr double octavesPerDecibel = 0.16609640474436813; // log2 (10) / 20
constexpr float silenceDb = -100.0f;

// ln m = 2 atanh s, s = (m - 1) / (m + 1): for m in [sqrt 0.5, sqrt 2], |s| <= 0.172 and the series
// up to s^11 is accurate to 1e-10.
constexpr double atanh3 = 1.0 / 3.0, atanh5 = 1.0 / 5.0, atanh7 = 1.0 / 7.0, atanh9 = 1.0 / 9.0, atanh11 = 1.0 / 11.0;

// 2^f for f in [-0.5, 0.5]: the Taylor series of e^(f ln 2) to the eighth power, accurate to 3e-10.
// clang-format off
constexpr double exp2Terms[] = {1.0,
                                ln2,
                                ln2 * ln2 / 2.0,
                                ln2 * ln2 * ln2 / 6.0,
                                ln2 * ln2 * ln2 * ln2 / 24.0,
                                ln2 * ln2 * ln2 * ln2 * ln2 / 120.0,
                                ln2 * ln2 * ln2 * ln2 * ln2 * ln2 / 720.0,
                                ln2 * ln2 * ln2 * ln2 * ln2 * ln2 * ln2 / 5040.0,
                                ln2 * ln2 * ln2 * ln2 * ln2 * ln2 * ln2 * ln2 / 40320.0};
// clang-format on

float levelToDecibels (float x, float floorDb) noexcept
{
    if (! (x > 0.0f))
        return floorDb;
    if (x == std::numeric_limits<float>::infinity())
        return x;

    int exponent = 0;
    double m = std::frexp ((double) x, &exponent); // [0.5, 1)
    if (m < 0.7071067811865476)
    {
        m *= 2.0;
        --exponent;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    const double lnM = 2.0 * s * (1.0 + z * (atanh3 + z * (atanh5 + z * (atanh7 + z * (atanh9 + z * atanh11)))));
    return std::max (floorDb, (float) ((exponent * ln2 + lnM) * decibelsPerNeper));
}

double exp2Series (double f) noexcept
{
    double p = exp2Terms[8];
    for (int k = 7; k >= 0; --k)
        p = p * f + exp2Terms[k];
    return p;
}

float gainOfDecibels (float db) noexcept
{
    const double t = std::clamp ((double) db * octavesPerDecibel, -200.0, 200.0);
    if (std::isnan (t))
        return (float) t;
    const double n = std::nearbyint (t);
    return (float) std::ldexp (exp2Series (t - n), (int) n);
}

void levelsToDecibelsPlain (float* x, int from, int numSamples, float floorDb) noexcept
{
    for (int i = from; i < numSamples; ++i)
        x[i] = levelToDecibels (x[i], floorDb);
}

void applyDecibelGainsPlain (float* samples, const float* gainsDb, int from, int numSamples) noexcept
{
    for (int i = from; i < numSamples; ++i)
        samples[i] = gainsDb[i] <= silenceDb ? 0.0f : samples[i] * gainOfDecibels (gainsDb[i]);
}

#if THARNOKE_CPU_LEVELS
// Four lanes in vector types: two SSE registers per double vector at the portable level, one AVX
// register at the AVX2 level, which also fuses the multiply-adds. Each level's entry function below
// compiles the shared bodies with its own instructions.
typedef float Floats __attribute__ ((vector_size (16)));
typedef int Masks __attribute__ ((vector_size (16)));
typedef double Doubles __attribute__ ((vector_size (32)));
typedef long long Integers __attribute__ ((vector_size (32)));

// Adding 1.5 x 2^52 rounds a double below 2^51 in size to an integer, which then sits in the low
// bits of the sum; the same constant turns such a small integer back into a double.
// Vector casts between same-sized vector types keep the bits.
constexpr double roundingShift = 6755399441055744.0;
constexpr long long roundingShiftBits = 0x4338000000000000;

THARNOKE_ALWAYS_INLINE Floats loadFloats (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

// The helpers work in place: a 32-byte vector passed by value would change the calling convention
// between the levels.

/** Natural logarithms of four positive, finite values, in place. */
THARNOKE_ALWAYS_INLINE void naturalLog (Doubles& x) noexcept
{
    // x = 2^e m with m in [sqrt 0.5, sqrt 2): e from the exponent field of x sqrt 2.
    const Integers e = ((Integers) (x * 1.4142135623730951) >> 52) - 1023;
    const Doubles m = (Doubles) ((Integers) x - (e << 52));
    const Doubles exponent = (Doubles) (e + roundingShiftBits) - roundingShift;

    const Doubles s = (m - 1.0) / (m + 1.0);
    const Doubles z = s * s;
    const Doubles series = 1.0 + z * (atanh3 + z * (atanh5 + z * (atanh7 + z * (atanh9 + z * atanh11))));
    x = exponent * ln2 + (s + s) * series;
}

/** 2^t for four values in [-200, 200], in place. */
THARNOKE_ALWAYS_INLINE void exp2Of (Doubles& t) noexcept
{
    const Doubles shifted = t + roundingShift;
    const Doubles n = shifted - roundingShift;
    const Doubles f = t - n;
    Doubles p = f * exp2Terms[8] + exp2Terms[7];
    for (int k = 6; k >= 0; --k)
        p = p * f + exp2Terms[k];

    // 2^n as a double: the biased exponent in the top bits.
    const Integers whole = (Integers) shifted - roundingShiftBits;
    t = p * (Doubles) ((whole + 1023) << 52);
}

THARNOKE_ALWAYS_INLINE void levelsToDecibelsVector (float* x, int numSamples, float floorDb) noexcept
{
    int i = 0;
    const float infinity = std::numeric_limits<float>::infinity();
    for (; i + 4 <= numSamples; i += 4)
    {
        const Floats v = loadFloats (x + i);
        const Masks usable = v > 0.0f && v < infinity;
        const Floats safe = usable ? v : 1.0f;

        auto logs = __builtin_convertvector (safe, Doubles);
        naturalLog (logs);
        const auto db = __builtin_convertvector (logs * decibelsPerNeper, Floats);
        const Floats held = floorDb < db ? db : floorDb;
        const Floats result = v == infinity ? infinity : (usable ? held : floorDb);
        std::memcpy (x + i, &result, sizeof (result));
    }
    levelsToDecibelsPlain (x, i, numSamples, floorDb);
}

THARNOKE_ALWAYS_INLINE void applyDecibelGainsVector (float* samples, const float* gainsDb, int numSamples) noexcept
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const Floats db = loadFloats (gainsDb + i);
        // Written so that a NaN comes through the bounds and reaches the gain.
        Doubles t = __builtin_convertvector (db, Doubles) * octavesPerDecibel;
        t = t < -200.0 ? -200.0 : t;
        t = t > 200.0 ? 200.0 : t;
        exp2Of (t);
        const Floats gain = __builtin_convertvector (t, Floats);
        const Floats product = loadFloats (samples + i) * gain;
        const Floats result = db <= silenceDb ? 0.0f : product;
        std::memcpy (samples + i, &result, sizeof (result));
    }
    applyDecibelGainsPlain (samples, gainsDb, i, numSamples);
}

void levelsPortable (float* x, int numSamples, float floorDb) noexcept
{
    levelsToDecibelsVector (x, numSamples, floorDb);
}

THARNOKE_TARGET_AVX2 void levelsAvx2 (float* x, int numSamples, float floorDb) noexcept
{
    levelsToDecibelsVector (x, numSamples, floorDb);
}

void gainsPortable (float* samples, const float* gainsDb, int numSamples) noexcept
{
    applyDecibelGainsVector (samples, gainsDb, numSamples);
}

THARNOKE_TARGET_AVX2 void gainsAvx2 (float* samples, const float* gainsDb, int numSamples) noexcept
{
    applyDecibelGainsVector (samples, gainsDb, numSamples);
}
#endif
} // namespace

void levelsToDecibels (float* x, int numSamples, float floorDb) noexcept
{
#if THARNOKE_CPU_LEVELS
    tn::cpu::pick (levelsPortable, levelsAvx2) (x, numSamples, floorDb);
#else
    levelsToDecibelsPlain (x, 0, numSamples, floorDb);
#endif
}

void applyDecibelGains (float* samples, const float* gainsDb, int numSamples) noexcept
{
#if THARNOKE_CPU_LEVELS
    tn::cpu::pick (gainsPortable, gainsAvx2) (samples, gainsDb, numSamples);
#else
    applyDecibelGainsPlain (samples, gainsDb, 0, numSamples);
#endif
}
