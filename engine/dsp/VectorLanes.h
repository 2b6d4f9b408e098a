#pragma once

#include "engine/dsp/CpuLevel.h"

#include <cstring>

/** Vector types for the saturator's AVX2 version (TriBandSaturator::processSegmentAvx2). Code using
    them is marked THARNOKE_TARGET_AVX2 and, where it is shared, THARNOKE_ALWAYS_INLINE. */
namespace lanes
{
typedef double Quad __attribute__ ((vector_size (32)));
typedef long long QuadMask __attribute__ ((vector_size (32)));
typedef float Floats4 __attribute__ ((vector_size (16)));
typedef int Ints4 __attribute__ ((vector_size (16)));

THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE Quad broadcast (double v) noexcept
{
    return Quad{v, v, v, v};
}

/** Four floats from any address, widened. */
THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE Quad load (const float* source) noexcept
{
    Floats4 v;
    std::memcpy (&v, source, sizeof (v));
    return __builtin_convertvector (v, Quad);
}

THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE Floats4 toFloats (Quad v) noexcept
{
    return __builtin_convertvector (v, Floats4);
}

THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE void store (float* target, Floats4 v) noexcept
{
    std::memcpy (target, &v, sizeof (v));
}

/** Where mask is set, a, else b. */
THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE Quad select (QuadMask mask, Quad a, Quad b) noexcept
{
    return (Quad) (((QuadMask) a & mask) | ((QuadMask) b & ~mask));
}
} // namespace lanes
