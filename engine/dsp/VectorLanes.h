#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define THARNOKE_WIDE_TARGET __attribute__ ((target ("avx2,fma")))
#else
#define THARNOKE_WIDE_TARGET
#endif

// Bodies shared by the baseline and the wide version, inlined into each.
#define THARNOKE_INLINE __attribute__ ((always_inline)) inline

// Code for the wide version only, inlined into it.
#define THARNOKE_WIDE_INLINE __attribute__ ((always_inline)) THARNOKE_WIDE_TARGET inline

/** Vector types for the versions of hot loops that run where the processor has AVX2 and fused
    multiply-add (chosen at run time; the x86-64 baseline keeps its own loops). Code using them
    is marked THARNOKE_WIDE_TARGET or THARNOKE_WIDE_INLINE. */
namespace lanes
{
typedef double Quad __attribute__ ((vector_size (32)));
typedef long long QuadMask __attribute__ ((vector_size (32)));
typedef float Floats4 __attribute__ ((vector_size (16)));
typedef int Ints4 __attribute__ ((vector_size (16)));

THARNOKE_WIDE_INLINE Quad broadcast (double v) noexcept
{
    return Quad{v, v, v, v};
}

THARNOKE_WIDE_INLINE Quad gather (double a, double b, double c, double d) noexcept
{
    Quad v = broadcast (a);
    v[1] = b, v[2] = c, v[3] = d;
    return v;
}

/** Four floats from a 16-byte aligned address, widened. */
THARNOKE_WIDE_INLINE Quad load (const float* source) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    return (Quad) _mm256_cvtps_pd (_mm_load_ps (source));
#else
    Floats4 v;
    __builtin_memcpy (&v, source, sizeof (v));
    return __builtin_convertvector(v, Quad);
#endif
}

/** Four floats from any address, widened. */
THARNOKE_WIDE_INLINE Quad loadUnaligned (const float* source) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    return (Quad) _mm256_cvtps_pd (_mm_loadu_ps (source));
#else
    return load (source);
#endif
}

THARNOKE_WIDE_INLINE Floats4 toFloats (Quad v) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    return (Floats4) _mm256_cvtpd_ps ((__m256d) v);
#else
    return __builtin_convertvector(v, Floats4);
#endif
}

THARNOKE_WIDE_INLINE void store (float* target, Floats4 v) noexcept
{
    __builtin_memcpy (target, &v, sizeof (v));
}

/** True where the processor runs the THARNOKE_WIDE_TARGET versions. */
inline bool wideUnitsAvailable() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}
} // namespace lanes
