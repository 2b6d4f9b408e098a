/*
 * Draws the tuner read-out from a State its owner pushes in on each tick. setState stores the
 * State, eases displayedCents toward the reading and glow toward the in-tune target, and repaints
 * only when something visible moved. paint draws the caption and the frequency, then the segment
 * strip through paintStrip with the needle at needlePosition(displayedCents), then either the note
 * and cents through paintReading or the idle caption. The static text and geometry helpers depend
 * only on their arguments, so they can be checked without a live component.
 */
#include "ui/TunerDisplay.h"

#include "ui/Theme.h"
#include "ui/WidgetMouse.h"

#include <cmath>

namespace tn::ui
{
namespace
{
// Fraction of the remaining gap the needle closes per setState call: from 0 toward a steady +10
// cents it shows 4.5, then about 7.0, then about 8.3.
constexpr float needleEase = 0.45f;
// Same easing for the in-tune glow, slower: from 0 toward 1 it reads 0.3, 0.51, 0.657.
constexpr float glowEase = 0.3f;
// Used both for reading-to-reading changes and for how far the eased needle may lag its target
// before it still counts as moving.
constexpr float redrawThreshold = 0.05f; // cents
constexpr float glowRedrawThreshold = 0.01f;
constexpr float lightSpread = 1.6f; // segments over which the needle's light fades out
// Cents that move the needle from the centre to either end of the strip; larger readings pin it at
// the end.
constexpr float centsPerHalfStrip = 50.0f;

juce::Colour faded (juce::Colour c, float alpha)
{
    return c.withAlpha (Theme::alphaByte (alpha));
}
} // namespace

TunerDisplay::TunerDisplay()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TunerDisplay::~TunerDisplay() = default;

void TunerDisplay::setState (const State& s)
{
    // Compared against the previous state before it is overwritten; cents count only past
    // redrawThreshold, so jitter under 0.05 cents does not repaint on its own.
    const bool changed = s.active != state.active || s.hasPitch != state.hasPitch || s.note != state.note
                         || std::abs (s.cents - state.cents) > redrawThreshold;

    state = s;

    // The needle follows only while there is a pitch; without one displayedCents keeps its last
    // value and paintStrip lights no segments.
    if (state.hasPitch)
        displayedCents += (state.cents - displayedCents) * needleEase;

    const auto previousGlow = glow;
    // Target is 1 only when active, pitched and strictly within inTuneCents; the glow then eases
    // toward it, so it fades out rather than snapping off.
    const float target = state.active && state.hasPitch && std::abs (state.cents) < inTuneCents ? 1.0f : 0.0f;
    glow += (target - glow) * glowEase;

    // Keeps repaints coming while the needle is still catching up, even when the raw reading is
    // steady and changed is false.
    const bool gliding = state.hasPitch && std::abs (displayedCents - state.cents) > redrawThreshold;

    if (changed || std::abs (glow - previousGlow) > glowRedrawThreshold || gliding)
        repaint();
}

void TunerDisplay::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void TunerDisplay::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void TunerDisplay::mouseUp (const juce::MouseEvent& e)
{
    // Fires on release, and only when the release lands inside the component, so dragging off
    // before letting go cancels the click.
    if (detail::isInside (e, *this) && onClick)
        onClick();
}

juce::String TunerDisplay::centsText (float cents)
{
    // Readings between -0.05 and 0 round to zero: they read "0.0" like any other reading that is dead on.
    const auto rounded = std::round (cents * 10.0f) / 10.0f;
    if (rounded == 0.0f)
        return "0.0";

    // Negative readings take their sign from juce::String; a positive one above 0.05 gets "+", so
    // 2.34 reads "+2.3".
    return (cents > 0.05f ? "+" : "") + juce::String (cents, 1);
}

juce::String TunerDisplay::hertzText (float hz)
{
    return juce::String (hz, 1) + " HZ";
}

juce::String TunerDisplay::idleText (bool active)
{
    return active ? "PLAY A STRING" : "CLICK TO TUNE";
}

float TunerDisplay::needlePosition (float displayedCents)
{
    // Divides by 50, clamps to -1..1, shifts to 0..2 and multiplies by 20: +25 cents gives (0.5 +
    // 1) * 20 = 30, and -80 cents clamps to 0.
    return (juce::jlimit (-1.0f, 1.0f, displayedCents / centsPerHalfStrip) + 1.0f) * (float) centreSegment;
}

float TunerDisplay::segmentLight (int segment, float z)
{
    // Linear falloff from the needle's fractional position: at z = 30.5, segments 30 and 31 each
    // get 1 - 0.5/1.6 ≈ 0.69, segments 29 and 32 get 1 - 1.5/1.6 ≈ 0.06.
    return std::max (1.0f - std::abs ((float) segment - z) / lightSpread, 0.0f);
}

void TunerDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool showPitch = state.active && state.hasPitch;
    // Uses the raw cents rather than the eased needle, so the note colour follows the reading
    // directly.
    const bool inTune = isInTune (showPitch, state.cents);

    // The hover tint shows only while the tuner is off, matching the "CLICK TO TUNE" caption; the
    // max calls keep the rectangle from a negative size on a component under 4 px.
    if (hovered && ! state.active)
    {
        g.setColour (Theme::accent.withAlpha ((juce::uint8) 13));
        g.fillRoundedRectangle (2.0f, 2.0f, std::max (w - 4.0f, 0.0f), std::max (h - 4.0f, 0.0f), 0.06f * h);
    }

    g.setFont (Theme::font (0.17f * h, 3, 0.45f));
    g.setColour (state.active ? Theme::text : Theme::dim);
    g.drawText ("TUNER", juce::Rectangle<float> (0.42f * h, 0.05f * h, 0.3f * w, 0.32f * h),
                juce::Justification::centredLeft, false);

    if (showPitch)
    {
        g.setFont (Theme::monoFont (0.14f * h, 0.05f));
        g.setColour (Theme::dim);
        g.drawText (hertzText (state.hz), juce::Rectangle<float> (0.7f * w - 0.1f * h, 0.05f * h, 0.3f * w, 0.32f * h),
                    juce::Justification::centredRight, false);
    }

    paintStrip (g, w, h, showPitch);

    const juce::Rectangle<float> box (0.25f * w, 0.06f * h, 0.5f * w, 0.56f * h);

    if (showPitch)
    {
        paintReading (g, w, h, inTune);
    }
    else
    {
        g.setFont (Theme::font (0.19f * h, 2, 0.45f));
        g.setColour (faded (state.active ? Theme::text : Theme::dim, 0.8f));
        g.drawText (idleText (state.active), box, juce::Justification::centred, false);
    }
}

void TunerDisplay::paintStrip (juce::Graphics& g, float w, float h, bool showPitch)
{
    const auto stripWidth = 0.86f * w;
    // pitch is the spacing between segment centres and each segment is half that wide: at w = 430
    // the strip is 369.8 wide, pitch ≈ 9.02, a segment ≈ 4.5.
    const auto pitch = stripWidth / (float) numSegments;
    const auto left = (w - stripWidth) / 2.0f;
    const auto centreY = 0.77f * h;
    const auto z = showPitch ? needlePosition (displayedCents) : 0.0f;

    for (int i = 0; i < numSegments; ++i)
    {
        // The centre is tested first because 20 is also a multiple of 5: centre full height, every
        // fifth segment 80 %, the rest 58 %.
        const auto relativeHeight = i == centreSegment ? 1.0f : (i % 5 == 0 ? 0.8f : 0.58f);
        const auto segmentHeight = relativeHeight * 0.2f * h;
        const auto segment = juce::Rectangle<float> (pitch / 2.0f, segmentHeight)
                                 .withCentre ({ left + ((float) i + 0.5f) * pitch, centreY });

        g.setColour (faded (Theme::line, state.active ? 0.9f : 0.5f));
        g.fillRect (segment);

        const auto light = showPitch ? segmentLight (i, z) : 0.0f;
        // Segments 18..22, that is within ±5 cents at 2.5 cents per segment, light in the
        // highlight colour; the rest in the accent.
        const auto colour = std::abs (i - centreSegment) <= 2 ? Theme::highlight : Theme::accent;

        // A lit segment gets a halo 0.35 pitch larger at 35 % of its light, then its body at full
        // light.
        if (light > 0.0f)
        {
            const auto grow = 0.35f * pitch;
            g.setColour (faded (colour, 0.35f * light));
            g.fillRect (segment.expanded (grow));
            g.setColour (faded (colour, light));
            g.fillRect (segment);
        }
        else if (i == centreSegment && state.active)
        {
            g.setColour (faded (Theme::highlight, 0.25f + 0.6f * glow));
            g.fillRect (segment);
        }
    }
}

void TunerDisplay::paintReading (juce::Graphics& g, float w, float h, bool inTune)
{
    const juce::Rectangle<float> box (0.25f * w, 0.06f * h, 0.5f * w, 0.56f * h);

    // Colours and glow strength switch together on inTune: highlight face with a 0.9 glow when in
    // tune, normal text with a faint 0.35 accent glow otherwise.
    Theme::glowText (g, state.note, box, Theme::monoFont (0.46f * h, 0.02f), juce::Justification::centred,
                     inTune ? Theme::highlight : Theme::text, inTune ? Theme::highlight : Theme::accent,
                     inTune ? 0.9f : 0.35f, 0.06f * h);

    g.setFont (Theme::monoFont (0.13f * h, 0.05f));
    g.setColour (inTune ? Theme::highlight : Theme::dim);
    g.drawText (centsText (state.cents), juce::Rectangle<float> (0.75f * w - 0.25f * h, 0.06f * h, 0.9f * h, 0.56f * h),
                juce::Justification::centredLeft, false);
}
} // namespace tn::ui
