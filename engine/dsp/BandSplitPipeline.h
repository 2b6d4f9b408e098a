#pragma once

#include "engine/dsp/BiquadSection.h"
#include "engine/dsp/LinkwitzRileyCrossover.h"
#include "engine/dsp/VectorLanes.h"

/** Four biquad sections side by side, one per lane, in transposed direct form II with double
    states. The outputs stay in double from section to section. */
struct QuadSections
{
    lanes::Quad b0, b1, b2, a1, a2, s1, s2;

    THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE QuadSections (const BiquadSection& l0, const BiquadSection& l1,
                                                              const BiquadSection& l2, const BiquadSection& l3) noexcept
        : b0 (lanes::Quad{l0.b0, l1.b0, l2.b0, l3.b0})
        , b1 (lanes::Quad{l0.b1, l1.b1, l2.b1, l3.b1})
        , b2 (lanes::Quad{l0.b2, l1.b2, l2.b2, l3.b2})
        , a1 (lanes::Quad{l0.a1, l1.a1, l2.a1, l3.a1})
        , a2 (lanes::Quad{l0.a2, l1.a2, l2.a2, l3.a2})
        , s1 (lanes::Quad{l0.s1, l1.s1, l2.s1, l3.s1})
        , s2 (lanes::Quad{l0.s2, l1.s2, l2.s2, l3.s2})
    {
    }

    THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE void saveTo (BiquadSection& l0, BiquadSection& l1, BiquadSection& l2,
                                                             BiquadSection& l3) const noexcept
    {
        BiquadSection* sections[4] = {&l0, &l1, &l2, &l3};
        for (int k = 0; k < 4; ++k)
            sections[k]->s1 = s1[k], sections[k]->s2 = s2[k];
    }

    /** Lanes not active keep their states (their output is of no use). */
    template <bool masked>
    THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE lanes::Quad process (lanes::Quad x, lanes::QuadMask active) noexcept
    {
        // The state from the output in one step, so its recurrence is two operations long.
        const lanes::Quad y = b0 * x + s1;
        const lanes::Quad next1 = (b1 * x + s2) - a1 * y;
        const lanes::Quad next2 = b2 * x - a2 * y;
        s1 = masked ? lanes::select (active, next1, s1) : next1;
        s2 = masked ? lanes::select (active, next2, s2) : next2;
        return y;
    }
};

/** The saturator's three-band split: the low/mid crossover, the mid/high crossover on its upper
    side and the all-pass that gives the low band the second split's phase turn. Run as a
    pipeline, each stage one sample behind the one before, so the stages of one step are
    independent and run side by side: the first and the fourth stage share one set of lanes, the
    second and the third another. States are taken on construction and handed back by saveTo. */
class BandSplitPipeline
{
public:
    static constexpr int depth = 3;

    THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE BandSplitPipeline (LinkwitzRileyCrossover& lowMid,
                                                                   LinkwitzRileyCrossover& midHigh,
                                                                   BiquadSection& allPass) noexcept
        : outer (lowMid.lowPass1, lowMid.highPass1, midHigh.lowPass2, midHigh.highPass2)
        , inner (lowMid.lowPass2, lowMid.highPass2, midHigh.lowPass1, midHigh.highPass1)
        , allPassSection (allPass)
    {
    }

    THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE void
    saveTo (LinkwitzRileyCrossover& lowMid, LinkwitzRileyCrossover& midHigh, BiquadSection& allPass) const noexcept
    {
        outer.saveTo (lowMid.lowPass1, lowMid.highPass1, midHigh.lowPass2, midHigh.highPass2);
        inner.saveTo (lowMid.lowPass2, lowMid.highPass2, midHigh.lowPass1, midHigh.highPass1);
        allPass.s1 = allPassSection.s1;
        allPass.s2 = allPassSection.s2;
    }

    /** Step i of a run of length samples (i from 0 to length + depth - 1): takes input sample i
        and writes low[i - 2], mid[i - 3] and high[i - 3]. masked: for the steps where some stage
        is still filling or already drained (i < depth or i >= length). */
    template <bool masked>
    THARNOKE_TARGET_AVX2 THARNOKE_ALWAYS_INLINE void step (double x, int i, int length, float* low, float* mid,
                                                           float* high) noexcept
    {
        using namespace lanes;

        QuadMask outerActive{}, innerActive{};
        if constexpr (masked)
        {
            const long long first = i < length ? -1 : 0;
            const long long second = i >= 1 && i < length + 1 ? -1 : 0;
            const long long third = i >= 2 && i < length + 2 ? -1 : 0;
            const long long fourth = i >= 3 && i < length + 3 ? -1 : 0;
            outerActive = QuadMask{first, first, fourth, fourth};
            innerActive = QuadMask{second, second, third, third};
        }

        // Outer lanes: the first split's low and high pass 1, the second split's pass 2;
        // inner lanes: the first split's pass 2, the second split's pass 1 on the first's high side.
        const Quad outerIn = __builtin_shufflevector (broadcast (x), innerOut, 0, 0, 6, 7);
        const Quad innerIn = __builtin_shufflevector (outerOut, innerOut, 0, 1, 5, 5);
        const double allPassIn = innerOut[0];

        outerOut = outer.process<masked> (outerIn, outerActive);
        innerOut = inner.process<masked> (innerIn, innerActive);

        const bool allPassActive = ! masked || (i >= 2 && i < length + 2);
        if (allPassActive)
        {
            auto& s = allPassSection;
            const double y = s.b0 * allPassIn + s.s1;
            s.s1 = (s.b1 * allPassIn + s.s2) - s.a1 * y;
            s.s2 = s.b2 * allPassIn - s.a2 * y;
            low[i - 2] = (float) y;
        }

        if (! masked || (i >= 3 && i < length + 3))
        {
            // One conversion for the four lanes, the two wanted stored straight from it.
            const lanes::Floats4 rounded = lanes::toFloats (outerOut);
            mid[i - 3] = rounded[2];
            high[i - 3] = rounded[3];
        }
    }

private:
    QuadSections outer, inner;
    lanes::Quad outerOut{}, innerOut{};
    BiquadSection allPassSection;
};
