#pragma once

#include "engine/dsp/BiquadSection.h"
#include "engine/dsp/CpuLevel.h"

#if THARNOKE_CPU_LEVELS
#include <emmintrin.h>

/** Two sections run side by side in the two lanes of one register. Each lane does exactly what
    BiquadSection::process does, including the rounding to float of its output, so the result is
    the same bit for bit. The sections' states are copied in on construction and must be handed
    back with storeStates. */
struct BiquadPair
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    BiquadPair (const BiquadSection& first, const BiquadSection& second) noexcept
        : b0 (_mm_set_pd (second.b0, first.b0))
        , b1 (_mm_set_pd (second.b1, first.b1))
        , b2 (_mm_set_pd (second.b2, first.b2))
        , a1 (_mm_set_pd (second.a1, first.a1))
        , a2 (_mm_set_pd (second.a2, first.a2))
        , s1 (_mm_set_pd (second.s1, first.s1))
        , s2 (_mm_set_pd (second.s2, first.s2))
    {
    }

    /** x holds float values widened to double; so does the result (first section low, second high). */
    __m128d process (__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return _mm_cvtps_pd (_mm_cvtpd_ps (y));
    }

    /** BiquadSection::processUnrounded lane by lane, in the same order of operations. */
    __m128d processUnrounded (__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        const __m128d fed = _mm_add_pd (_mm_mul_pd (b1, x), s2);
        const __m128d feedback2 = _mm_mul_pd (a2, y);
        const __m128d forward2 = _mm_mul_pd (b2, x);
        const __m128d feedback1 = _mm_mul_pd (a1, y);
        s1 = _mm_sub_pd (fed, feedback1);
        s2 = _mm_sub_pd (forward2, feedback2);
        return y;
    }

    void storeStates (BiquadSection& first, BiquadSection& second) const noexcept
    {
        first.s1 = _mm_cvtsd_f64 (s1);
        second.s1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s1, s1));
        first.s2 = _mm_cvtsd_f64 (s2);
        second.s2 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s2, s2));
    }

    static float lowLane (__m128d v) noexcept { return (float) _mm_cvtsd_f64 (v); }
    static float highLane (__m128d v) noexcept { return (float) _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
};
#endif
