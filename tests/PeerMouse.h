#pragma once

// A mouse delivered through a window's peer, as the windowing system delivers it: JUCE itself finds the component
// under the pointer and sends it enter, exit, move, press, drag, release and wheel events. Needs a display.

#include "UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_test
{
class PeerMouse
{
public:
    /** Puts the window on the desktop so it has a peer. */
    explicit PeerMouse (juce::Component& windowToUse) : window (windowToUse)
    {
        ignoreXErrors();
        if (! window.isOnDesktop())
            window.addToDesktop (0);
        window.setVisible (true);
    }

    ~PeerMouse()
    {
        juce::ModifierKeys::currentModifiers = {};
        if (window.isOnDesktop())
            window.removeFromDesktop();
    }

    void moveTo (juce::Component& c, juce::Point<float> local) { send (c, local, {}); }

    void press (juce::Component& c, juce::Point<float> local) { send (c, local, leftButton()); }
    void dragTo (juce::Component& c, juce::Point<float> local) { send (c, local, leftButton()); }
    void release (juce::Component& c, juce::Point<float> local) { send (c, local, {}); }

    void click (juce::Component& c, juce::Point<float> local)
    {
        moveTo (c, local);
        press (c, local);
        release (c, local);
    }

    /** One notch of the wheel, up (towards higher values) or down. */
    void wheel (juce::Component& c, juce::Point<float> local, bool up = true)
    {
        moveTo (c, local);
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = up ? 0.25f : -0.25f;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inWindow (c, local), nextTime(),
                                 details);
    }

private:
    juce::Component& window;

    juce::int64 time = juce::Time::currentTimeMillis();

    static juce::ModifierKeys leftButton() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }

    juce::ComponentPeer& peer() const
    {
        auto* p = window.getPeer();
        jassert (p != nullptr);
        return *p;
    }

    juce::Point<float> inWindow (juce::Component& c, juce::Point<float> local) const
    {
        return window.getLocalPoint (&c, local);
    }

    // Far enough apart that two presses never count as a double-click.
    juce::int64 nextTime() { return time += 1000; }

    void send (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow (c, local), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 nextTime());
    }
};
} // namespace ui_test
