#pragma once

// Shared helpers of the interface tests: an editor on a prepared processor with its timer driven by hand, mouse
// events delivered straight to a component, and robust image probes.

#include "ProcessorFixture.h"
#include "tools/EditorDriver.h"
#include "ui/Theme.h"
#include "ui/pages/TharnokeEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace juce
{
// One turn of the platform's message loop, the step MessageManager::runDispatchLoop repeats; JUCE declares it
// only inside its own sources.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ui_test
{
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                                    juce::Point<float> downAt = { -1.0f, -1.0f })
{
    static juce::int64 clock = 3000000; // distinct times, so JUCE never sees a repeated event
    const auto time = juce::Time (clock += 40);
    const auto down = downAt.x < 0.0f ? at : downAt;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, time, down, time, 1, at != down);
}

/** Press at `from` and release at `to` with the left or the right button. */
inline void click (juce::Component& c, juce::Point<float> from, juce::Point<float> to, bool right = false)
{
    const juce::ModifierKeys button (right ? juce::ModifierKeys::rightButtonModifier
                                           : juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseEvent (c, from, button));
    c.mouseUp (mouseEvent (c, to, button, from));
}

inline void click (juce::Component& c, juce::Point<float> at, bool right = false) { click (c, at, at, right); }

/** Runs the message loop (window events, timers, posted messages) until the condition holds; false when it
    still does not after the timeout. The condition is checked only once everything waiting was dispatched, as
    the app has done before the next thing the user does reaches it. */
inline bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::currentTimeMillis() + timeoutMs;
    for (;;)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        if (condition())
            return true;
        if (juce::Time::currentTimeMillis() >= end)
            return false;
        juce::Thread::sleep (1);
    }
}

/** Lets a test put windows on a bare X server. The test binary is no JUCE application, so JUCE leaves Xlib's
    default error handler, which ends the process at the first error, and setting up a window on a server that no
    window manager has prepared sends one (a protocol atom nobody created yet). The app ignores X errors; a test
    calling this does too. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (::dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

/** A left click in the middle of a component on the desktop, handed to its window as the mouse sends it. */
inline void clickThroughWindow (juce::Component& c)
{
    auto* peer = c.getPeer();
    if (peer == nullptr)
        return;
    const auto at = peer->getComponent().getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto time = juce::Time::currentTimeMillis();
    for (const auto mods : { juce::ModifierKeys(), left, juce::ModifierKeys() }) // move, press, release
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                ++time);
}

/** Types text into a window key by key, capitals with shift held, as the keyboard sends it. */
inline void typeInto (juce::ComponentPeer& peer, const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
    {
        const auto c = *t;
        const auto mods = juce::CharacterFunctions::isUpperCase (c) ? juce::ModifierKeys::shiftModifier : 0;
        peer.handleKeyPress (juce::KeyPress ((int) c, juce::ModifierKeys (mods), c));
    }
}

/** The component and its children as the window would show them. */
inline juce::Image render (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

/** Mean of the largest colour channel over an area (0..255). */
inline float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return 0.0f;
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            sum += juce::jmax (p.getRed(), p.getGreen(), p.getBlue());
        }
    return (float) (sum / (double) (area.getWidth() * area.getHeight()));
}

/** Same size and the same colour in every pixel. */
inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** Counts pixels of the area whose alpha is above zero. */
inline int litPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}

/** Holds the theme's typefaces and textures for a test, as the editor does while it lives. */
struct ThemeResources
{
    juce::SharedResourcePointer<tn::ui::Theme::FontCache> cache;
};

/** A prepared processor with an editor whose timer the test drives (the real one is stopped). */
class EditorFixture : public ProcessorFixture
{
protected:
    void TearDown() override
    {
        editor.reset();
        driver.reset();
    }

    TharnokeEditor& open()
    {
        if (driver == nullptr)
            driver = std::make_unique<EditorDriver> (*processor);
        editor.reset();
        editor = std::make_unique<TharnokeEditor> (*processor);
        editor->stopTimer();
        return *editor;
    }

    /** Timer ticks without audio. */
    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    /** Timer ticks with 33 ms of the test note before each. */
    void play (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            driver->tick (*editor);
    }

    ThemeResources theme;
    std::unique_ptr<EditorDriver> driver;
    std::unique_ptr<TharnokeEditor> editor;
};

/** Largest difference of a colour channel between two pictures of the same size, over every step-th pixel. */
inline int largestStep (const juce::Image& a, const juce::Image& b, int step = 1)
{
    auto most = 0;
    for (int y = 0; y < a.getHeight(); y += step)
        for (int x = 0; x < a.getWidth(); x += step)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            most = juce::jmax (most, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                               std::abs (p.getBlue() - q.getBlue()));
        }
    return most;
}
} // namespace ui_test
