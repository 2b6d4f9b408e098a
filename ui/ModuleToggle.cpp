/*
 * Draws a power pill whose on flag is either bound to a parameter through attach() or
 * free-standing. When bound, clicks and setOn with notify only send a value, and
 * parameterChanged() then sets on, calls onToggle and repaints, so the parameter stays the source
 * of the shown state.
 */
#include "ui/ModuleToggle.h"

#include "ui/Theme.h"
#include "ui/WidgetMouse.h"

namespace tn::ui
{
ModuleToggle::ModuleToggle() { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

ModuleToggle::~ModuleToggle() = default;

void ModuleToggle::attach (juce::RangedAudioParameter& parameter)
{
    // Drops the old binding before the new one is made, so its callback can no longer change on.
    attachment.reset();
    attachment = std::make_unique<juce::ParameterAttachment> (parameter,
                                                              [this] (float value) { parameterChanged (value); });
    // Runs parameterChanged at once, which also calls onToggle with the current value.
    attachment->sendInitialUpdate();
}

void ModuleToggle::parameterChanged (float value)
{
    on = value >= 0.5f;
    if (onToggle)
        onToggle (on);
    repaint();
}

void ModuleToggle::setOn (bool state, bool notify)
{
    if (attachment != nullptr && notify)
    {
        attachment->setValueAsCompleteGesture (state ? 1.0f : 0.0f);
        return;
    }

    // Without notify a bound toggle only changes what it shows; the parameter keeps its value
    // until it reports again.
    on = state;
    if (notify && onToggle)
        onToggle (state);
    repaint();
}

void ModuleToggle::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ModuleToggle::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ModuleToggle::mouseUp (const juce::MouseEvent& e)
{
    if (! detail::isInside (e, *this))
        return;

    if (attachment != nullptr)
    {
        attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
        return;
    }

    on = ! on;
    if (onToggle)
        onToggle (on);
    repaint();
}

void ModuleToggle::paint (juce::Graphics& g)
{
    const auto s = (float) juce::jmin (getWidth(), getHeight());
    // With a 40-pixel short side the pill is 16.8 by 24.8 and the housing 22.4 by 30.4, both
    // centred in the bounds.
    const auto pill = juce::Rectangle<float> (0.42f * s, 0.62f * s).withCentre (getLocalBounds().toFloat().getCentre());
    const auto housing = pill.expanded (0.07f * s);

    g.setColour (juce::Colour (0xff120c0a));
    g.fillRoundedRectangle (housing, 0.08f * s);
    g.setColour (hovered ? juce::Colour (0xff4a382e) : juce::Colour (0xcc4a382e));
    g.drawRoundedRectangle (housing, 0.08f * s, juce::jmax (0.04f * s, 1.0f));

    if (! on)
    {
        g.setColour (juce::Colour (0xff2a1410));
        g.fillRoundedRectangle (pill, 0.05f * s);
        return;
    }

    // The halo fades out inside the bounds: reaching past them it would end in a hard square edge.
    Theme::drawRadialGlow (g, pill.getCentre(), 0.5f * s, Theme::accent, 0.45f);
    g.setGradientFill (juce::ColourGradient::vertical (Theme::highlight, pill.getY(), Theme::accent, pill.getBottom()));
    g.fillRoundedRectangle (pill, 0.05f * s);
    g.setColour (juce::Colour (0xb2fff0e0));
    // A pale core across the middle 40 % of the pill's width and 56 % of its height.
    g.fillRoundedRectangle ({ pill.getX() + 0.3f * pill.getWidth(), pill.getY() + 0.22f * pill.getHeight(),
                              0.4f * pill.getWidth(), 0.56f * pill.getHeight() },
                            0.03f * s);
}
} // namespace tn::ui
