/*
 * A toggle bound to a parameter. A release inside sends the opposite state as one complete
 * gesture. Only the attachment callback sets on, reading 0.5 and up as on, and then repaints and
 * calls onChange. paint draws the plate, an LED at the left and the label, and brightens them with
 * amount while on.
 */
#include "ui/LatchButton.h"

#include "ui/Theme.h"
#include "ui/WidgetMouse.h"

namespace tn::ui
{
LatchButton::LatchButton (juce::RangedAudioParameter& parameter, juce::String labelText)
    : attachment (parameter,
                  [this] (float value)
                  {
                      on = value >= 0.5f;
                      repaint();
                      if (onChange)
                          onChange();
                  })
    , label (std::move (labelText))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Sets on from the parameter's current value before the first paint.
    attachment.sendInitialUpdate();
}

LatchButton::~LatchButton() = default;

void LatchButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void LatchButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void LatchButton::mouseUp (const juce::MouseEvent& e)
{
    // The display follows the parameter's report, never the click itself.
    if (detail::isInside (e, *this))
        attachment.setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}

void LatchButton::paint (juce::Graphics& g)
{
    // Inset by one pixel on each side, and clamped so a component under 2 pixels gets an empty
    // rectangle.
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto r = juce::Rectangle<float> (1.0f, 1.0f, w, (float) juce::jmax (getHeight() - 2, 0));
    const auto gh = r.getHeight();
    // While on, brightness never drops below 0.3: amount 0 gives 0.3, amount 1 gives 1.0.
    const auto e = on ? 0.3f + 0.7f * amount : 0.0f;
    const auto alpha = [] (juce::Colour c, float a) { return c.withAlpha (Theme::alphaByte (a)); };

    g.setColour (juce::Colour (0xf20b0a09));
    g.fillRect (r);
    if (on)
    {
        g.setColour (alpha (Theme::accent, 0.16f * e));
        g.fillRect (r);
    }

    if (on)
        g.setColour (alpha (Theme::accent, 0.1f + 0.85f * e));
    else if (hovered)
        g.setColour (Theme::text.withAlpha ((juce::uint8) 0x80));
    else
        g.setColour (Theme::line.brighter (0.45f));
    g.drawRect (r, 1.0f);

    // The LED sits 0.42 x height from the left, centred vertically; the label box starts at 0.7 x
    // height so it clears the LED.
    const juce::Point<float> led (1.0f + 0.42f * gh, 1.0f + 0.5f * gh);
    const auto dot = juce::Rectangle<float> (0.22f * gh, 0.22f * gh).withCentre (led);
    if (on)
    {
        Theme::drawRadialGlow (g, led, 0.6f * gh, Theme::accent, 0.6f * e);
        // The alpha floors (0.4 here, 0.5 for the text) keep the lit LED and label visible when
        // amount is low.
        g.setColour (alpha (Theme::highlight, juce::jmax (e, 0.4f)));
    }
    else
    {
        g.setColour (juce::Colour (0xff2a2826));
    }
    g.fillEllipse (dot);

    if (on)
        g.setColour (alpha (Theme::highlight, juce::jmax (e, 0.5f)));
    else
        g.setColour (alpha (Theme::silver, hovered ? 0.95f : 0.7f));
    g.setFont (Theme::monoFont (0.44f * gh, 0.14f));
    g.drawText (label, juce::Rectangle<float> (1.0f + 0.7f * gh, 1.0f, juce::jmax (w - 0.7f * gh, 0.0f), gh),
                juce::Justification::centred, false);
}
} // namespace tn::ui
