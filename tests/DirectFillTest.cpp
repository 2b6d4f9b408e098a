// The direct fills against the renderer's own, over whole-pixel and fractional rectangles and partial clips.

#include "ui/DirectFill.h"

#include <gtest/gtest.h>

namespace
{
// Opaque and different at every pixel, so a fill that blends wrongly anywhere shows; channels stay
// below 256 (x·2 ≤ 238, y·2 ≤ 178, x + y ≤ 208).
juce::Image background()
{
    juce::Image image (juce::Image::ARGB, 120, 90, false);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 2), (juce::uint8) (y * 2), (juce::uint8) (x + y), (juce::uint8) 255));
    return image;
}
} // namespace

TEST (DirectFillTest, DirectFillsEqualTheRenderersFills)
{
    struct Case
    {
        juce::Rectangle<float> area;
        juce::Colour bottom, top;
        juce::Rectangle<int> drawn; // where the direct fill may write
    };
    // Whole-pixel edges, fractional edges, full width from half a pixel, a 3 px tall strip, and
    // fractional edges under a partial clip.
    const Case cases[] = {
        { { 10.0f, 5.0f, 60.0f, 70.0f }, juce::Colour (0x38e07040), juce::Colour (0x00e07040), { 0, 0, 120, 90 } },
        { { 10.3f, 5.6f, 61.2f, 70.7f }, juce::Colour (0x38e07040), juce::Colour (0x00e07040), { 0, 0, 120, 90 } },
        { { 0.5f, 0.0f, 119.0f, 90.0f }, juce::Colour (0xff40c0ff), juce::Colour (0x2010ff80), { 0, 0, 120, 90 } },
        { { 20.0f, 10.0f, 50.0f, 3.0f }, juce::Colour (0x90ffffff), juce::Colour (0x10000000), { 0, 0, 120, 90 } },
        { { 10.3f, 5.6f, 61.2f, 70.7f }, juce::Colour (0x38e07040), juce::Colour (0x00e07040), { 30, 20, 25, 30 } },
    };

    for (const auto& c : cases)
    {
        // Vertical: the bottom colour at the bottom edge fading to the top colour at the top edge.
        const juce::ColourGradient gradient (c.bottom, c.area.getX(), c.area.getBottom(), c.top, c.area.getX(),
                                             c.area.getY(), false);
        // Each case is also filled solid with its bottom colour.
        for (const auto solid : { false, true })
        {
            auto expected = background();
            auto direct = background();
            {
                juce::Graphics g (expected);
                // Both images get the same clip; the direct fills are told it again as drawn.
                g.reduceClipRegion (c.drawn);
                if (solid)
                    g.setColour (c.bottom);
                else
                    g.setGradientFill (gradient);
                g.fillRect (c.area);
            }
            {
                juce::Graphics g (direct);
                g.reduceClipRegion (c.drawn);
                if (solid)
                    tn::ui::fillRectangle (g, c.area, c.bottom, &direct, c.drawn);
                else
                    tn::ui::fillVerticalGradient (g, c.area, gradient, &direct, c.drawn);
            }
            // Exact comparison: a single differing pixel fails the case.
            auto differing = 0;
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                    differing += direct.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0) << c.area.toString() << (solid ? ", solid" : ", gradient");
        }
    }
}
