#pragma once

// Mouse gestures delivered straight to a component, and small image probes, for the amp and studio tests.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ampstudio_test
{
/** Sets a parameter in its own units, as the host would. */
inline void setParameter (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* p = state.getParameter (id);
    jassert (p != nullptr);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

inline float parameterValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    return state.getRawParameterValue (id)->load();
}

/** Counts the change gestures of the parameters it listens to. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int begins = 0, ends = 0;
};

inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                                    juce::ModifierKeys mods = {}, int clicks = 1, bool dragged = false)
{
    static juce::int64 clock = 1000000; // distinct event times: the slider ignores repeated wheel events
    const auto time = juce::Time (clock += 50);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, time, downPosition, time, clicks, dragged);
}

/** Press at from, drag to to, release there. */
inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
{
    const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseEvent (c, from, from, held));
    c.mouseDrag (mouseEvent (c, from + (to - from) * 0.5f, from, held, 1, true));
    c.mouseDrag (mouseEvent (c, to, from, held, 1, true));
    c.mouseUp (mouseEvent (c, to, from, mods, 1, true));
}

inline void click (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (mouseEvent (c, at, at, juce::ModifierKeys::leftButtonModifier));
    c.mouseUp (mouseEvent (c, at, at));
}

inline void doubleClick (juce::Component& c, juce::Point<float> at)
{
    click (c, at);
    c.mouseDoubleClick (mouseEvent (c, at, at, {}, 2));
}

inline void wheel (juce::Component& c, juce::Point<float> at, float deltaY, bool reversed = false)
{
    juce::MouseWheelDetails details {};
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = false;
    details.isInertial = false;
    c.mouseWheelMove (mouseEvent (c, at, at), details);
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
