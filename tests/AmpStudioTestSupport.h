#pragma once

// Drags, wheel steps and double-clicks delivered straight to a component, parameter and repaint counters and a
// pixel probe, for the tests of the jack, the level meter and the amp and studio pages.

#include "UiTestSupport.h"

namespace ampstudio_test
{
/** A mouse event with an explicit press position, click count and drag flag (the cabinet and EQ tests use it). */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                                    juce::ModifierKeys mods = {}, int clicks = 1, bool dragged = false)
{
    static juce::int64 clock = 1000000; // distinct event times: the slider ignores repeated wheel events
    const auto time = juce::Time (clock += 50);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, time, downPosition, time, clicks, dragged);
}

/** Counts the change gestures of the parameters it listens to. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int begins = 0, ends = 0;
};

/** Press at from, drag to to, release there. */
inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
{
    const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (ui_test::mouseEvent (c, from, held));
    c.mouseDrag (ui_test::mouseEvent (c, from + (to - from) * 0.5f, held, from));
    c.mouseDrag (ui_test::mouseEvent (c, to, held, from));
    c.mouseUp (ui_test::mouseEvent (c, to, mods, from));
}

inline void doubleClick (juce::Component& c, juce::Point<float> at)
{
    ui_test::click (c, at);
    c.mouseDoubleClick (ui_test::mouseEvent (c, at));
}

inline void wheel (juce::Component& c, juce::Point<float> at, float deltaY, bool reversed = false)
{
    juce::MouseWheelDetails details {};
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = false;
    details.isInertial = false;
    c.mouseWheelMove (ui_test::mouseEvent (c, at), details);
}

/** The component painted over an opaque black image of its own size (children included). */
inline juce::Image paintOnBlack (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

/** Brightness 0..1 (the largest channel) of a pixel. */
inline float brightnessAt (const juce::Image& image, juce::Point<float> p)
{
    const auto c = image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
    return (float) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) / 255.0f;
}

/** Counts the repaints a component asks for, without a window: a cached image sees every invalidation.
    The component owns the counter; attach returns it. */
struct RepaintCounter : juce::CachedComponentImage
{
    static RepaintCounter& attach (juce::Component& c)
    {
        auto* counter = new RepaintCounter();
        c.setVisible (true);
        c.setCachedComponentImage (counter);
        counter->count = 0;
        return *counter;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++count, false; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count, false; }
    void releaseResources() override {}

    int count = 0;
};
} // namespace ampstudio_test
