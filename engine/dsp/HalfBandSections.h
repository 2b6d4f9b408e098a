#pragma once

#include "engine/dsp/CpuLevel.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

/** The half-band oversampler's filter cascades, for code that runs them sample by sample inside
    its own loop (HalfBandOversampler::fusedUpStages). */
namespace halfband
{
// Four lanes: channel 0's direct and delayed branch, then channel 1's.
typedef float Lanes __attribute__ ((vector_size (16)));
typedef int LaneMask __attribute__ ((vector_size (16)));

constexpr int maxSections = 16;

/** JUCE's denormal guard on filter states, applied after every block. */
inline void snapToZero (Lanes& state) noexcept
{
    for (int lane = 0; lane < 4; ++lane)
        if (! (state[lane] < -1.0e-8f || state[lane] > 1.0e-8f))
            state[lane] = 0.0f;
}

/** One first-order all-pass section on every lane, in JUCE's arithmetic. */
THARNOKE_ALWAYS_INLINE Lanes allPass (Lanes a, Lanes& state, Lanes x) noexcept
{
    const Lanes output = a * x + state;
    state = x - a * output;
    return output;
}

/** One cascade of first-order all-pass sections per lane; lanes of the delayed branch, which has
    fewer sections, take their result after their last one (snapshot). */
struct Cascade
{
    void design (const std::vector<float>& coefficients)
    {
        // JUCE's split: the first half (rounded up) of the list is the direct branch.
        const int total = (int) coefficients.size();
        delayedCount = total / 2;
        directCount = total - delayedCount;
        assert (directCount <= maxSections);

        for (int k = 0; k < directCount; ++k)
        {
            const float delayed = k < delayedCount ? coefficients[(size_t) (directCount + k)] : 0.0f;
            alpha[(size_t) k] = Lanes{coefficients[(size_t) k], delayed, coefficients[(size_t) k], delayed};
        }
        reset();
    }

    void reset() noexcept { state.fill (Lanes{}); }

    /** Runs n samples through the sections: load (i) gives sample i's lanes, store (i, lanes)
        takes the result. The sections' states stay in registers for the whole block. */
    template <int count = 1, typename Load, typename Store> void run (int n, Load&& load, Store&& store) noexcept
    {
        // Unrolled for the section counts JUCE's designs give; longer cascades take the full size.
        if constexpr (count < 8)
        {
            if (directCount == count)
                runSections<count> (n, load, store);
            else
                run<count + 1> (n, load, store);
        }
        else
        {
            runSections<maxSections> (n, load, store);
        }
    }

    template <int count, typename Load, typename Store> void runSections (int n, Load& load, Store& store) noexcept
    {
        Lanes a[count], s[count];
        for (int k = 0; k < count; ++k)
            a[k] = alpha[(size_t) k], s[k] = state[(size_t) k];

        const LaneMask direct{-1, 0, -1, 0};
        const int sections = std::min (count, directCount);

        for (int i = 0; i < n; ++i)
        {
            Lanes x = load (i);
            Lanes snapshot = x;
            for (int k = 0; k < sections; ++k)
            {
                x = allPass (a[k], s[k], x);
                if (k + 1 == delayedCount)
                    snapshot = x;
            }
            store (i, (Lanes) (((LaneMask) x & direct) | ((LaneMask) snapshot & ~direct)));
        }

        for (int k = 0; k < count; ++k)
            state[(size_t) k] = s[k];
    }

    void snapStates() noexcept
    {
        for (int k = 0; k < directCount; ++k)
            snapToZero (state[(size_t) k]);
    }

    std::array<Lanes, maxSections> alpha{};
    std::array<Lanes, maxSections> state{};
    int directCount = 0, delayedCount = 0;
};

/** One cascade's sections with their counts fixed at compile time, stepped one sample at a time,
    so several cascades can run interleaved in one loop with their states in registers. The
    arithmetic is Cascade::runSections's, operation for operation. */
template <int direct, int delayed> struct Sections
{
    explicit Sections (const Cascade& cascade) noexcept
    {
        for (int k = 0; k < direct; ++k)
            a[k] = cascade.alpha[(size_t) k], s[k] = cascade.state[(size_t) k];
    }

    static bool fits (const Cascade& cascade) noexcept
    {
        return cascade.directCount == direct && cascade.delayedCount == delayed;
    }

    void saveTo (Cascade& cascade) const noexcept
    {
        for (int k = 0; k < direct; ++k)
            cascade.state[(size_t) k] = s[k];
    }

    THARNOKE_ALWAYS_INLINE Lanes step (Lanes x) noexcept
    {
        const LaneMask directLanes{-1, 0, -1, 0};
        Lanes snapshot = x;
        for (int k = 0; k < direct; ++k)
        {
            x = allPass (a[k], s[k], x);
            if (k + 1 == delayed)
                snapshot = x;
        }
        return (Lanes) (((LaneMask) x & directLanes) | ((LaneMask) snapshot & ~directLanes));
    }

    Lanes a[direct], s[direct];
};

/** The three up-sampling stages at 8x, one input sample at a time: the sample runs through the
    first stage, its two outputs through the second and their four through the third. */
template <int d0, int l0, int d1, int l1, int d2, int l2> struct ThreeStagesUp
{
    explicit ThreeStagesUp (Cascade* const* cascades) noexcept
        : first (*cascades[0]), second (*cascades[1]), third (*cascades[2])
    {
    }

    /** store (k, lanes) takes the k-th (0..3) pair of output lanes of the sample. */
    template <typename Store> void step (float left, float right, Store&& store) noexcept
    {
        const Lanes y0 = first.step (Lanes{left, left, right, right});
        for (int j = 0; j < 2; ++j)
        {
            const Lanes y1 = second.step (Lanes{y0[j], y0[j], y0[2 + j], y0[2 + j]});
            for (int k = 0; k < 2; ++k)
                store (2 * j + k, third.step (Lanes{y1[k], y1[k], y1[2 + k], y1[2 + k]}));
        }
    }

    void saveTo (Cascade* const* cascades) const noexcept
    {
        first.saveTo (*cascades[0]);
        second.saveTo (*cascades[1]);
        third.saveTo (*cascades[2]);
    }

    Sections<d0, l0> first;
    Sections<d1, l1> second;
    Sections<d2, l2> third;
};

/** The designs JUCE gives at 8x. */
using EightTimesUp = ThreeStagesUp<4, 3, 3, 2, 2, 2>;
} // namespace halfband
