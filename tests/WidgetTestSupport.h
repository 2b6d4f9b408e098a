#pragma once

// Small additions to the shared interface test helpers for the widget tests: presses with modifiers, the wheel,
// painting a widget alone and reading single pixels.

#include "UiTestSupport.h"
#include "engine/ParameterLayout.h"

#include <stdexcept>

namespace widget_test
{
using ui_test::click;

inline juce::MouseEvent event (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                               juce::Point<float> downAt = { -1.0f, -1.0f })
{
    return ui_test::mouseEvent (c, at, mods, downAt);
}

inline void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
{
    c.mouseDown (event (c, at, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
}

inline void wheel (juce::Component& c, float deltaX, float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    c.mouseWheelMove (event (c, { 1.0f, 1.0f }), details);
}

/** The component's own paint over an opaque background of its size. */
inline juce::Image paintOver (juce::Component& c, juce::Colour background = juce::Colours::black)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paint (g);
    return image;
}

inline int brightness (const juce::Image& image, juce::Point<float> at)
{
    const auto p = image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y));
    return juce::jmax ((int) p.getRed(), (int) p.getGreen(), (int) p.getBlue());
}

/** A processor parameter by ID; the fixture's processor owns it. */
inline juce::RangedAudioParameter& parameter (TharnokeProcessor& processor, const char* id)
{
    auto* p = processor.parameters.getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (id);
    return *p;
}

/** Sets a palette colour for one scope, then restores it. */
struct ScopedColour
{
    ScopedColour (juce::Colour& target, juce::Colour value) : colour (target), saved (target) { colour = value; }
    ~ScopedColour() { colour = saved; }
    juce::Colour& colour;
    juce::Colour saved;
};

/** A widget test on a real processor, with the theme's fonts held as the editor holds them. */
class WidgetFixture : public ProcessorFixture
{
protected:
    ui_test::ThemeResources theme;
};
} // namespace widget_test
