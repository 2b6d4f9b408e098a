// Every CPU level this machine runs against the portable one: the costliest chain renders within -100 dB of the
// portable render, and the pixel kernels give the portable pixels exactly.

#include "engine/dsp/CpuLevel.h"
#include "tests/ProcessorRender.h"
#include "ui/PixelBlend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using tn::cpu::Level;

/** The levels above portable that this machine runs. */
std::vector<Level> levelsAbovePortable()
{
    std::vector<Level> levels;
    for (int i = 1; i <= (int) tn::cpu::detected(); ++i)
        levels.push_back ((Level) i);
    return levels;
}

/** The largest sample difference relative to the reference's peak, in dB. */
double peakRelativeDifferenceDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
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
} // namespace

TEST (CpuLevelParity, CostliestChainRendersAlikeAtEveryLevel)
{
    using namespace processor_render;
    if (levelsAbovePortable().empty())
        GTEST_SKIP() << "this machine runs the portable level only";

    juce::TemporaryFile responseFile (".wav");
    const auto response = writeTwoSecondResponse (responseFile.getFile());
    // Driven hard, so every clipping curve works over its whole range.
    const auto costliest = [&response] (TharnokeProcessor& p)
    {
        switchAllOn (p, response);
        shapeEq (p);
        set (p, "drive", 9.0f);
        for (auto* id : { "satLowDrive", "satMidDrive", "satHighDrive" })
            set (p, id, 90.0f);
    };

    const auto renderAt = [&costliest] (Level level)
    {
        tn::cpu::ScopedLevel held (level);
        return render (costliest);
    };

    const auto portable = renderAt (Level::portable);
    ASSERT_GT (portable.getMagnitude (0, renderLength), 0.01f);
    for (auto level : levelsAbovePortable())
    {
        const auto db = peakRelativeDifferenceDb (portable, renderAt (level));
        EXPECT_LE (db, -100.0) << tn::cpu::name (level) << " against portable";
        RecordProperty (std::string (tn::cpu::name (level)) + "_dB", std::to_string (db));
    }
}

TEST (CpuLevelParity, PixelKernelsGiveThePortablePixelsAtEveryLevel)
{
    if (levelsAbovePortable().empty())
        GTEST_SKIP() << "this machine runs the portable level only";

    std::mt19937 random (5);
    const auto pixels = [&random] (int n, juce::uint32 orMask)
    {
        std::vector<juce::uint32> p ((size_t) n);
        for (auto& v : p)
        {
            // Premultiplied: no channel above alpha.
            const auto a = (juce::uint32) (random() % 256) | (orMask >> 24);
            const auto channel = [&] { return a == 0 ? 0u : (juce::uint32) random() % (a + 1); };
            v = a << 24 | channel() << 16 | channel() << 8 | channel();
        }
        return p;
    };

    struct Outputs
    {
        std::vector<juce::uint32> blended, scaled, expanded;
        std::vector<juce::uint8> rgb;
        bool operator== (const Outputs& o) const
        {
            return blended == o.blended && scaled == o.scaled && expanded == o.expanded && rgb == o.rgb;
        }
    };

    for (int n : { 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 257 })
    {
        const auto over = pixels (n, 0);
        const auto under = pixels (n, 0xff000000u);

        const auto run = [&] (Level level)
        {
            tn::cpu::ScopedLevel held (level);
            Outputs o { under, under, std::vector<juce::uint32> ((size_t) n), std::vector<juce::uint8> ((size_t) (3 * n)) };
            tn::ui::blendRun (o.blended.data(), over.data(), n);
            tn::ui::blendRun (o.scaled.data(), over.data(), n, 77);
            std::vector<juce::uint32> scratch ((size_t) n);
            tn::ui::blendRunToRgb (o.rgb.data(), under.data(), over.data(), n, scratch.data());
            tn::ui::copyRgbToArgb (o.expanded.data(), o.rgb.data(), n);
            return o;
        };

        const auto portable = run (Level::portable);
        for (auto level : levelsAbovePortable())
            EXPECT_TRUE (run (level) == portable) << tn::cpu::name (level) << ", " << n << " pixels";
    }
}
