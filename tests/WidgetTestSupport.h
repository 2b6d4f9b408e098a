#pragma once

// Mouse events delivered straight to a widget, and painting into images, for the widget tests.

#include "ProcessorFixture.h"
#include "engine/ParameterLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace widget_test
{
inline juce::MouseEvent event (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                               int clicks = 1, juce::Point<float> downAt = { -1.0f, -1.0f })
{
    static juce::int64 clock = 2000000; // distinct times, so JUCE never sees a repeated event
    const auto time = juce::Time (clock += 40);
    const auto down = downAt.x < 0.0f ? at : downAt;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, time, down, time, clicks, at != down);
}

inline void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
{
    c.mouseDown (event (c, at, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
}

/** Press at from, release at to. */
inline void click (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    press (c, from);
    c.mouseUp (event (c, to, {}, 1, from));
}

inline void click (juce::Component& c, juce::Point<float> at) { click (c, at, at); }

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

/** Sets Theme::accent for one scope, then restores it. */
struct ScopedColour
{
    ScopedColour (juce::Colour& target, juce::Colour value) : colour (target), saved (target) { colour = value; }
    ~ScopedColour() { colour = saved; }
    juce::Colour& colour;
    juce::Colour saved;
};
} // namespace widget_test
