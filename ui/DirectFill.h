#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tn::ui
{
// Fills that give exactly the software renderer's pixels. Where `direct` is given (an ARGB image the Graphics
// draws into, one pixel per unit, its origin at the Graphics' origin), the rectangle's whole pixels inside
// `directArea` are blended straight into it, many at a time; the partly covered edges, and everything when
// `direct` is null, go through the Graphics.

/** A rectangle filled with a vertical linear gradient. */
void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                           juce::Image* direct, const juce::RectangleList<int>& directArea);

/** A rectangle filled with a colour. */
void fillRectangle (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, juce::Image* direct,
                    const juce::RectangleList<int>& directArea);
} // namespace tn::ui
