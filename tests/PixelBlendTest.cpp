// The pixel kernels against the renderer's own per-pixel arithmetic, over run lengths that cover every vector
// width and tail, with guard pixels that must stay untouched; at every CPU level the machine runs.

#include "ui/PixelBlend.h"
#include "tests/EveryCpuLevel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int guard = 8;

std::vector<juce::uint32> premultipliedPixels (int n, std::mt19937& random)
{
    std::vector<juce::uint32> pixels ((size_t) n);
    for (auto& p : pixels)
    {
        const auto alpha = (juce::uint8) (random() % 256);
        const auto channel = [&] { return (juce::uint8) (alpha == 0 ? 0 : random() % (alpha + 1u)); };
        p = juce::PixelARGB (alpha, channel(), channel(), channel()).getNativeARGB();
    }
    return pixels;
}

juce::PixelARGB toPixel (juce::uint32 native)
{
    juce::PixelARGB p;
    std::memcpy (&p, &native, sizeof (p)); // a pixel in memory is its native 32-bit value
    return p;
}

std::vector<juce::uint32> opaquePixels (int n, std::mt19937& random)
{
    std::vector<juce::uint32> pixels ((size_t) n);
    for (auto& p : pixels)
        p = (juce::uint32) random() | 0xff000000u;
    return pixels;
}
} // namespace

TEST (PixelBlendTest, BlendingEqualsTheRenderersPixelArithmetic)
{
    std::mt19937 random (7);
    atEveryCpuLevel (
        [&] (tn::cpu::Level)
        {
            for (const auto extraAlpha : {256u, 255u, 128u, 1u})
                for (int n = 0; n <= 41; ++n)
                {
                    const auto over = premultipliedPixels (n, random);
                    auto under = premultipliedPixels (n + guard, random);
                    auto expected = under;
                    for (int i = 0; i < n; ++i)
                    {
                        auto d = toPixel (expected[(size_t) i]);
                        const auto s = toPixel (over[(size_t) i]);
                        if (extraAlpha < 256)
                            d.blend (s, extraAlpha);
                        else
                            d.blend (s);
                        expected[(size_t) i] = d.getNativeARGB();
                    }
                    tn::ui::blendRun (under.data(), over.data(), n, extraAlpha);
                    EXPECT_EQ (under, expected) << "n " << n << ", extra alpha " << extraAlpha;
                }
        });
}

TEST (PixelBlendTest, BlendingIntoRgbAndExpandingRgbMatchThePixelFormats)
{
    std::mt19937 random (11);
    atEveryCpuLevel (
        [&] (tn::cpu::Level)
        {
            for (int n = 0; n <= 41; ++n)
            {
                const auto under = opaquePixels (n, random);
                const auto over = premultipliedPixels (n, random);
                std::vector<juce::uint32> scratch ((size_t) n);
                std::vector<juce::uint8> rgb ((size_t) (3 * (n + guard)), 0x5a);
                tn::ui::blendRunToRgb (rgb.data(), under.data(), over.data(), n, scratch.data());

                std::vector<juce::uint8> expectedRgb ((size_t) (3 * (n + guard)), 0x5a);
                for (int i = 0; i < n; ++i)
                {
                    auto d = toPixel (under[(size_t) i]);
                    d.blend (toPixel (over[(size_t) i]));
                    reinterpret_cast<juce::PixelRGB*> (expectedRgb.data() + 3 * i)->set (d);
                }
                EXPECT_EQ (rgb, expectedRgb) << "blend into RGB, n " << n;

                std::vector<juce::uint32> argb ((size_t) (n + guard), 0x12345678u);
                tn::ui::copyRgbToArgb (argb.data(), expectedRgb.data(), n);
                for (int i = 0; i < n + guard; ++i)
                {
                    auto expected = 0x12345678u;
                    if (i < n)
                    {
                        juce::PixelARGB p;
                        p.set (*reinterpret_cast<const juce::PixelRGB*> (expectedRgb.data() + 3 * i));
                        expected = p.getNativeARGB();
                    }
                    ASSERT_EQ (argb[(size_t) i], expected) << "expand from RGB, n " << n << ", pixel " << i;
                }
            }
        });
}
