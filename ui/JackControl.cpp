/*
 * Draws one parameter as an arc around a point the owner sets through centre and radius. Every
 * value change, whether from the mouse, the host or elsewhere, reaches the display only through
 * the attachment callback. The mouse handlers just send values to the attachment: a press opens a
 * gesture that drags extend and the release closes, while double-click and the wheel send complete
 * gestures. Hover and drag changes call onStateChange.
 */
#include "ui/JackControl.h"

#include "ui/Theme.h"

namespace tn::ui
{
namespace
{
// Value 0 sits at 1.25 pi and the 1.5 pi travel ends at 2.75 pi, so normalised 0.5 lands exactly
// on twelveOClock (2 pi), where the value arc starts.
constexpr float travelStart = juce::MathConstants<float>::pi * 1.25f;
constexpr float travel = juce::MathConstants<float>::pi * 1.5f;
constexpr float twelveOClock = juce::MathConstants<float>::twoPi;
// A 240-pixel vertical drag covers the whole range, or 1200 with shift held; 96 wheel notches do
// the same.
constexpr float dragPixelsForRange = 240.0f;
constexpr float fineDragPixelsForRange = 1200.0f;
constexpr float wheelSteps = 96.0f;

juce::Path arcPath (juce::Point<float> c, float r, float from, float to)
{
    juce::Path p;
    p.addCentredArc (c.x, c.y, r, r, 0.0f, from, to, true);
    return p;
}
} // namespace

JackControl::JackControl (juce::RangedAudioParameter& parameterToControl)
    : parameter (parameterToControl)
    , attachment (parameterToControl,
                  [this] (float newValue)
                  {
                      const auto& range = parameter.getNormalisableRange();
                      // Snapping before normalising keeps the dot on a value the parameter can
                      // actually hold.
                      value = range.convertTo0to1 (range.snapToLegalValue (newValue));
                      repaint();
                      if (onValueChange)
                          onValueChange();
                  })
{
    // Pulls the current parameter value through the callback so value does not stay at its 0.5
    // default.
    attachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setPaintingIsUnclipped (true);
}

JackControl::~JackControl() = default;

float JackControl::angleForValue (float normalisedValue) noexcept
{
    return travelStart + normalisedValue * travel;
}

float JackControl::toParameterValue (float normalisedValue) const
{
    const auto& range = parameter.getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue)));
}

void JackControl::notifyStateChange()
{
    if (onStateChange)
        onStateChange();
}

bool JackControl::hitTest (int x, int y)
{
    // Only points within 1.35 x radius of centre take the mouse, which covers the hover ring at
    // 1.25 x radius.
    return std::hypot ((float) x - centre.x, (float) y - centre.y) <= 1.35f * radius;
}

void JackControl::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
    notifyStateChange();
}

void JackControl::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
    notifyStateChange();
}

void JackControl::mouseDown (const juce::MouseEvent&)
{
    // Each drag event sets a position measured from the value at the press, not a step added to
    // the last one.
    dragStartValue = value;
    dragging = true;
    attachment.beginGesture();
    repaint();
    notifyStateChange();
}

void JackControl::mouseDrag (const juce::MouseEvent& e)
{
    const auto pixelsForRange = e.mods.isShiftDown() ? fineDragPixelsForRange : dragPixelsForRange;
    const auto dy = (float) e.getDistanceFromDragStartY();
    // Dragging up gives a negative dy and raises the value: from 0.5, 60 pixels up gives 0.5 +
    // 60/240 = 0.75, which is then clamped and snapped.
    attachment.setValueAsPartOfGesture (toParameterValue (dragStartValue - dy / pixelsForRange));
}

void JackControl::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    attachment.endGesture();
    repaint();
    notifyStateChange();
}

void JackControl::mouseDoubleClick (const juce::MouseEvent&)
{
    // getDefaultValue is normalised, so it goes through toParameterValue to become a plain value.
    attachment.setValueAsCompleteGesture (toParameterValue (parameter.getDefaultValue()));
}

void JackControl::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Each event moves one notch (1/96 of the range) whatever the delta's size; isReversed flips
    // the direction.
    auto step = wheel.deltaY > 0.0f ? 1.0f : -1.0f;

    if (wheel.isReversed)
        step = -step;

    attachment.setValueAsCompleteGesture (toParameterValue (value + step / wheelSteps));
}

void JackControl::paint (juce::Graphics& g)
{
    const auto r = radius;
    const auto c = centre;
    const auto a = angleForValue (value);
    const auto active = hovered || dragging;
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle rounded = juce::PathStrokeType::rounded;

    const auto track = arcPath (c, r, travelStart, travelStart + travel);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.strokePath (track, { 0.16f * r, curved, rounded });
    g.setColour (juce::Colour (0xff3a3836).withAlpha (active ? 0.9f : 0.55f));
    g.strokePath (track, { 0.05f * r, curved, rounded });

    // The arc runs from twelve o'clock to the dot on either side and is skipped near 0.5, where it
    // would have no length.
    if (std::abs (a - twelveOClock) > 0.01f)
    {
        const auto valueArc = arcPath (c, r, juce::jmin (a, twelveOClock), juce::jmax (a, twelveOClock));
        g.setColour (Theme::accent.withAlpha ((juce::uint8) 0x4c));
        g.strokePath (valueArc, { 0.2f * r, curved, rounded });
        g.setColour (Theme::accent);
        g.strokePath (valueArc, { 0.07f * r, curved, rounded });
    }

    g.setColour (Theme::silver.withAlpha ((juce::uint8) 0x99));
    g.fillRect (juce::Rectangle<float> (c.x - 0.75f, c.y - r - 0.09f * r, 1.5f, 0.18f * r));

    // sin and cos of the clockwise angle place the dot: at a = 2 pi it is straight above centre.
    const juce::Point<float> dot (c.x + r * std::sin (a), c.y - r * std::cos (a));
    Theme::drawRadialGlow (g, dot, 0.3f * r, Theme::red, 0.2f + 0.5f * glow + (active ? 0.3f : 0.0f));
    g.setColour (Theme::red);
    g.fillEllipse (juce::Rectangle<float> (0.12f * r, 0.12f * r).withCentre (dot));

    const auto ringAlpha = dragging ? 0.6f : (hovered ? 0.3f : 0.0f);

    if (ringAlpha > 0.0f)
    {
        g.setColour (Theme::accent.withAlpha (ringAlpha));
        g.drawEllipse (juce::Rectangle<float> (2.5f * r, 2.5f * r).withCentre (c), 1.2f);
    }
}
} // namespace tn::ui
