// Every CPU level this machine runs against the portable one: the costliest chain renders within -100 dB of the
// portable render, and the pixel kernels give the portable pixels exactly.

#include "engine/dsp/CpuLevel.h"
#include "tests/EveryCpuLevel.h"
#include "tests/ProcessorRender.h"
#include "ui/PixelBlend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using tn::cpu::Level;

TEST (CpuLevelParity, CostliestChainRendersAlikeAtEveryLevel)
{
    using namespace processor_render;
    // Parity needs a level above portable to compare against; a machine that detects only portable
    // skips the test.
    if (tn::cpu::detected() == Level::portable)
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

    // Run at once, so the ScopedLevel holds portable only for this render and is gone before the
    // other levels are held.
    const auto portable = [&costliest]
    {
        const tn::cpu::ScopedLevel held (Level::portable);
        return render (costliest);
    }();
    // A near-silent reference would make the dB comparison below mean little, so the portable
    // render must first exceed magnitude 0.01.
    ASSERT_GT (portable.getMagnitude (0, renderLength), 0.01f);
    atEveryCpuLevel (
        [&] (Level level)
        {
            // render runs at whatever level atEveryCpuLevel holds; -100 dB is an amplitude ratio
            // of 10^-5.
            const auto db = peakRelativeDifferenceDb (portable, render (costliest));
            EXPECT_LE (db, -100.0) << tn::cpu::name (level) << " against portable";
            RecordProperty (std::string (tn::cpu::name (level)) + "_dB", std::to_string (db));
        },
        Level::avx2);
}

TEST (CpuLevelParity, PixelKernelsGiveThePortablePixelsAtEveryLevel)
{
    if (tn::cpu::detected() == Level::portable)
        GTEST_SKIP() << "this machine runs the portable level only";

    std::mt19937 random (5);
    const auto pixels = [&random] (int n, juce::uint32 orMask)
    {
        std::vector<juce::uint32> p ((size_t) n);
        // orMask's top byte is ORed into alpha: pixels (n, 0) draws any alpha, 0 included, while
        // 0xff000000 makes every under pixel opaque.
        for (auto& v : p)
        {
            // Premultiplied: no channel above alpha.
            const auto a = (juce::uint32) (random() % 256) | (orMask >> 24);
            // Each channel is drawn from 0..a, e.g. a = 128 gives 0..128; alpha 0 forces every
            // channel to 0.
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

    // Lengths on either side of 8, 16 and 32, plus odd ones, so partial blocks at the end are
    // covered.
    for (int n : { 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 257 })
    {
        const auto over = pixels (n, 0);
        const auto under = pixels (n, 0xff000000u);

        const auto run = [&] (Level level)
        {
            tn::cpu::ScopedLevel held (level);
            // blended and scaled start as copies of under, the destination the blends write over;
            // expanded holds n pixels and rgb three bytes each.
            Outputs o { under, under, std::vector<juce::uint32> ((size_t) n), std::vector<juce::uint8> ((size_t) (3 * n)) };
            tn::ui::blendRun (o.blended.data(), over.data(), n);
            tn::ui::blendRun (o.scaled.data(), over.data(), n, 77);
            std::vector<juce::uint32> scratch ((size_t) n);
            tn::ui::blendRunToRgb (o.rgb.data(), under.data(), over.data(), n, scratch.data());
            // Expands the rgb just produced, so this must follow blendRunToRgb.
            tn::ui::copyRgbToArgb (o.expanded.data(), o.rgb.data(), n);
            return o;
        };

        // The portable result is computed once per length and compared exactly, with no tolerance.
        const auto portable = run (Level::portable);
        atEveryCpuLevel ([&] (Level level) { EXPECT_TRUE (run (level) == portable) << n << " pixels"; }, Level::avx2);
    }
}
