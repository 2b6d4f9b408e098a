/*
 * Implements a button drawn by its owner's painter, which receives a hover flag kept by enter and
 * exit. onClick fires on release only while the pointer is still inside.
 */
#include "ui/ArtButton.h"

#include "ui/WidgetMouse.h"

namespace tn::ui
{
ArtButton::ArtButton() = default;

ArtButton::~ArtButton() = default;

void ArtButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ArtButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ArtButton::mouseUp (const juce::MouseEvent& e)
{
    if (detail::isInside (e, *this) && onClick)
        onClick();
}

void ArtButton::paint (juce::Graphics& g)
{
    if (painter)
        painter (g, getLocalBounds().toFloat(), hovered);
}
} // namespace tn::ui
