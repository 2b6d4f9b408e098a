/*
 * Paints a framed text button whose fill, frame and label colours switch to the accent while the
 * pointer is over it, and calls onClick when a press ends inside its bounds.
 */
#include "ui/PanelButton.h"

#include "ui/Theme.h"
#include "ui/WidgetMouse.h"

namespace tn::ui
{
PanelButton::PanelButton (juce::String labelText)
    : label (std::move (labelText))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PanelButton::~PanelButton() = default;

void PanelButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PanelButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PanelButton::mouseUp (const juce::MouseEvent& e)
{
    // A release that detail::isInside rejects cancels the click.
    if (detail::isInside (e, *this) && onClick)
        onClick();
}

void PanelButton::paint (juce::Graphics& g)
{
    const auto r = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0),
                                           (float) juce::jmax (getHeight() - 2, 0));

    g.setColour (hovered ? Theme::accent.withAlpha ((juce::uint8) 0x24) : juce::Colour (0xe60d0907));
    g.fillRect (r);
    g.setColour (hovered ? Theme::accent.withAlpha ((juce::uint8) 0xd9) : juce::Colour (0xff4a382e));
    g.drawRect (r, 1.0f);

    g.setColour (hovered ? Theme::highlight : Theme::text.withAlpha ((juce::uint8) 0xd9));
    // The label height follows the inner area, at about half of it.
    g.setFont (Theme::font (0.48f * r.getHeight(), 3, 0.3f));
    g.drawText (label, r, juce::Justification::centred, false);
}
} // namespace tn::ui
