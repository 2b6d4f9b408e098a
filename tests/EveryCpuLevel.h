#pragma once

#include "engine/dsp/CpuLevel.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

/** Runs `check (level)` held at each CPU level this machine runs, from `lowest` up, the level named in any failure, so
    that every version is tested and not just the one the machine picks. From avx2 up, it runs nothing on a machine
    without AVX2. */
template <typename Check> void atEveryCpuLevel (Check&& check, tn::cpu::Level lowest = tn::cpu::Level::portable)
{
    for (int level = (int) lowest; level <= (int) tn::cpu::detected(); ++level)
    {
        const tn::cpu::ScopedLevel held ((tn::cpu::Level) level);
        SCOPED_TRACE (tn::cpu::name (tn::cpu::active()));
        check (tn::cpu::active());
    }
}

/** The largest sample difference of `other` from `reference`, relative to the reference's peak over all its
    channels, in dB (-400 where they are the same): how far one level's render strays from another's. */
inline double peakRelativeDifferenceDb (const juce::AudioBuffer<float>& reference,
                                        const juce::AudioBuffer<float>& other)
{
    double peak = 0.0, difference = 0.0;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            peak = std::max (peak, (double) std::abs (reference.getSample (c, i)));
            difference = std::max (difference, (double) std::abs (reference.getSample (c, i) - other.getSample (c, i)));
        }
    return difference == 0.0 ? -400.0 : 20.0 * std::log10 (difference / peak);
}

inline double peakRelativeDifferenceDb (const std::vector<float>& reference, const std::vector<float>& other)
{
    const auto asBuffer = [] (const std::vector<float>& samples)
    {
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
        return buffer;
    };
    return peakRelativeDifferenceDb (asBuffer (reference), asBuffer (other));
}
