#include "engine/dsp/DecibelRuns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define THARNOKE_DECIBEL_SSE 1
#else
#define THARNOKE_DECIBEL_SSE 0
#endif

namespace
{
constexpr double ln2 = 0.6931471805599453;
constexpr double decibelsPerNeper = 8.685889638065035; // 20 / ln 10
constexpr double octavesPerDecibel = 0.16609640474436813; // log2 (10) / 20
constexpr float silenceDb = -100.0f;

// ln m = 2 atanh s, s = (m - 1) / (m + 1): for m in [sqrt 0.5, sqrt 2], |s| <= 0.172 and the series
// up to s^11 is accurate to 1e-10.
constexpr double atanh3 = 1.0 / 3.0, atanh5 = 1.0 / 5.0, atanh7 = 1.0 / 7.0, atanh9 = 1.0 / 9.0, atanh11 = 1.0 / 11.0;

// 2^f for f in [-0.5, 0.5]: the Taylor series of e^(f ln 2) to the eighth power, accurate to 3e-10.
constexpr double exp2Terms[] = {1.0,
                                ln2,
                                ln2 * ln2 / 2.0,
                                ln2 * ln2 * ln2 / 6.0,
                                ln2 * ln2 * ln2 * ln2 / 24.0,
                                ln2 * ln2 * ln2 * ln2 * ln2 / 120.0,
                                ln2 * ln2 * ln2 * ln2 * ln2 * ln2 / 720.0,
                                ln2 * ln2 * ln2 * ln2 * ln2 * ln2 * ln2 / 5040.0,
                                ln2 * ln2 * ln2 * ln2 * ln2 * ln2 * ln2 * ln2 / 40320.0};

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

#if THARNOKE_DECIBEL_SSE
/** Two levels, widened to double, to natural logarithms; the levels are positive and finite. */
__m128d naturalLog2 (__m128d x) noexcept
{
    // Split x = 2^e m with m in [sqrt 0.5, sqrt 2): take the exponent field of x / sqrt 0.5.
    const __m128i bits = _mm_castpd_si128 (_mm_mul_pd (x, _mm_set1_pd (1.4142135623730951)));
    const __m128i exponentField = _mm_srli_epi64 (bits, 52);
    const __m128i mantissaBits = _mm_sub_epi64 (_mm_castpd_si128 (x), _mm_slli_epi64 (_mm_sub_epi64 (exponentField, _mm_set1_epi64x (1023)), 52));
    const __m128d m = _mm_castsi128_pd (mantissaBits);
    const __m128i exponent32 = _mm_shuffle_epi32 (_mm_sub_epi32 (exponentField, _mm_set1_epi64x (1023)), _MM_SHUFFLE (3, 1, 2, 0));
    const __m128d e = _mm_cvtepi32_pd (exponent32);

    const __m128d one = _mm_set1_pd (1.0);
    const __m128d s = _mm_div_pd (_mm_sub_pd (m, one), _mm_add_pd (m, one));
    const __m128d z = _mm_mul_pd (s, s);
    __m128d p = _mm_set1_pd (atanh11);
    for (const double c : {atanh9, atanh7, atanh5, atanh3, 1.0})
        p = _mm_add_pd (_mm_mul_pd (p, z), _mm_set1_pd (c));
    const __m128d lnM = _mm_mul_pd (_mm_add_pd (s, s), p);
    return _mm_add_pd (_mm_mul_pd (e, _mm_set1_pd (ln2)), lnM);
}

/** 2^t for two values in [-200, 200]. */
__m128d exp2Pair (__m128d t) noexcept
{
    const __m128i n32 = _mm_cvtpd_epi32 (t); // nearest, in the low two lanes
    const __m128d n = _mm_cvtepi32_pd (n32);
    const __m128d f = _mm_sub_pd (t, n);
    __m128d p = _mm_set1_pd (exp2Terms[8]);
    for (int k = 7; k >= 0; --k)
        p = _mm_add_pd (_mm_mul_pd (p, f), _mm_set1_pd (exp2Terms[k]));

    // 2^n as a double: the biased exponent in the top bits.
    const __m128i n64 = _mm_unpacklo_epi32 (n32, _mm_srai_epi32 (n32, 31));
    const __m128i scale = _mm_slli_epi64 (_mm_add_epi64 (n64, _mm_set1_epi64x (1023)), 52);
    return _mm_mul_pd (p, _mm_castsi128_pd (scale));
}
#endif
} // namespace

void levelsToDecibels (float* x, int numSamples, float floorDb) noexcept
{
    int i = 0;
#if THARNOKE_DECIBEL_SSE
    const __m128 zero = _mm_setzero_ps();
    const __m128 infinity = _mm_set1_ps (std::numeric_limits<float>::infinity());
    const __m128 floor4 = _mm_set1_ps (floorDb);
    const __m128 one = _mm_set1_ps (1.0f);

    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 v = _mm_loadu_ps (x + i);
        const __m128 usable = _mm_and_ps (_mm_cmpgt_ps (v, zero), _mm_cmplt_ps (v, infinity));
        const __m128 safe = _mm_or_ps (_mm_and_ps (usable, v), _mm_andnot_ps (usable, one));

        const __m128d low = naturalLog2 (_mm_cvtps_pd (safe));
        const __m128d high = naturalLog2 (_mm_cvtps_pd (_mm_movehl_ps (safe, safe)));
        const __m128d scale = _mm_set1_pd (decibelsPerNeper);
        const __m128 db = _mm_movelh_ps (_mm_cvtpd_ps (_mm_mul_pd (low, scale)), _mm_cvtpd_ps (_mm_mul_pd (high, scale)));

        const __m128 held = _mm_max_ps (floor4, db);
        const __m128 isInfinite = _mm_cmpeq_ps (v, infinity);
        const __m128 result = _mm_or_ps (_mm_and_ps (usable, held), _mm_andnot_ps (usable, floor4));
        _mm_storeu_ps (x + i, _mm_or_ps (_mm_and_ps (isInfinite, infinity), _mm_andnot_ps (isInfinite, result)));
    }
#endif
    for (; i < numSamples; ++i)
        x[i] = levelToDecibels (x[i], floorDb);
}

void applyDecibelGains (float* samples, const float* gainsDb, int numSamples) noexcept
{
    int i = 0;
#if THARNOKE_DECIBEL_SSE
    const __m128 silence = _mm_set1_ps (silenceDb);
    const __m128d rate = _mm_set1_pd (octavesPerDecibel);
    const __m128d lowest = _mm_set1_pd (-200.0), highest = _mm_set1_pd (200.0);
    // A NaN in the second operand of max and min comes through, so it reaches the gain.
    const auto octaves = [&] (__m128 db) noexcept
    { return _mm_min_pd (highest, _mm_max_pd (lowest, _mm_mul_pd (_mm_cvtps_pd (db), rate))); };

    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 db = _mm_loadu_ps (gainsDb + i);
        const __m128 low = _mm_cvtpd_ps (exp2Pair (octaves (db)));
        const __m128 high = _mm_cvtpd_ps (exp2Pair (octaves (_mm_movehl_ps (db, db))));
        const __m128 product = _mm_mul_ps (_mm_loadu_ps (samples + i), _mm_movelh_ps (low, high));
        _mm_storeu_ps (samples + i, _mm_andnot_ps (_mm_cmple_ps (db, silence), product));
    }
#endif
    for (; i < numSamples; ++i)
        samples[i] = gainsDb[i] <= silenceDb ? 0.0f : samples[i] * gainOfDecibels (gainsDb[i]);
}
