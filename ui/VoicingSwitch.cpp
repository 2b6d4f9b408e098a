/*
 * Draws three voicing lamps at positions its owner writes in and keeps the lit lamp in step with a
 * parameter through a ParameterAttachment. Every parameter change, including the one the
 * constructor sends at start, arrives in the attachment callback, which turns the value into a
 * lamp index, repaints and calls onChange. A press goes the other way: indexAt finds the lamp and
 * setIndex sends it to the parameter, while selected itself is written only by the callback. Hover
 * is tracked per lamp and only drawn.
 */
#include "ui/VoicingSwitch.h"

#include "ui/Theme.h"
#include "ui/WidgetMouse.h"

namespace tn::ui
{
namespace
{
juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}

juce::Colour withAlpha (juce::Colour c, float alpha) { return c.withAlpha (Theme::alphaByte (alpha)); }
} // namespace

VoicingSwitch::VoicingSwitch (juce::RangedAudioParameter& parameter)
    : attachment (parameter,
                  [this] (float value)
                  {
                      // choiceIndex rounds and clamps to 0..2, so a value of 1.6 selects lamp 2
                      // and anything out of range lands on an end lamp.
                      selected = detail::choiceIndex (value, numLamps);
                      repaint();
                      if (onChange)
                          onChange();
                  })
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Pushes the current parameter value through the callback once, so selected matches the
    // parameter before the first paint.
    attachment.sendInitialUpdate();
}

VoicingSwitch::~VoicingSwitch() = default;

int VoicingSwitch::indexAt (juce::Point<float> point) const
{
    for (int i = 0; i < numLamps; ++i)
    {
        const auto& h = hitAreas[(size_t) i];
        // Half-open test excluding right and bottom edges, so two areas sharing an edge never both
        // claim a point; where areas overlap the lower index wins.
        if (point.x >= h.getX() && point.y >= h.getY() && point.x < h.getRight() && point.y < h.getBottom())
            return i;
    }
    return -1;
}

void VoicingSwitch::setIndex (int i)
{
    // Out-of-range indices send 0 or 2; the value is in the parameter's own units, the same units
    // choiceIndex reads back.
    attachment.setValueAsCompleteGesture ((float) juce::jlimit (0, numLamps - 1, i));
}

void VoicingSwitch::mouseMove (const juce::MouseEvent& e)
{
    const auto lamp = indexAt (e.position);
    // Repaints only when the hovered lamp changes, not on every move.
    if (lamp != hoveredLamp)
    {
        hoveredLamp = lamp;
        repaint();
    }
}

void VoicingSwitch::mouseExit (const juce::MouseEvent&)
{
    hoveredLamp = -1;
    repaint();
}

void VoicingSwitch::mouseDown (const juce::MouseEvent& e)
{
    // Lamps act on press, like the panel switch they stand for.
    const auto lamp = indexAt (e.position);
    // A press outside every lamp area (index -1) does nothing.
    if (lamp >= 0)
        setIndex (lamp);
}

void VoicingSwitch::paint (juce::Graphics& g)
{
    const auto r = lampRadius;

    for (int i = 0; i < numLamps; ++i)
    {
        const auto index = (size_t) i;
        const auto c = lampCentres[index];
        const auto colour = Theme::accentByVoicing[index];

        // Each lamp sits in a dark socket 2.5 radii across, shaded by a radial gradient offset
        // up-left, with a rim at least 1 px wide.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1a1a), c.translated (-0.3f * r, -0.4f * r),
                                                 juce::Colour (0xff040404), c.translated (r, r), true));
        g.fillEllipse (circle (c, 2.5f * r));
        g.setColour (juce::Colour (0xff353533));
        g.drawEllipse (circle (c, 2.5f * r), juce::jmax (0.16f * r, 1.0f));

        // Only the selected lamp lights, and only while amount exceeds 0.01; its halo is 15 radii
        // across, its alpha stepping from 0.55 × amount at the centre to zero at the edge.
        if (i == selected && amount > 0.01f)
        {
            const auto m = 0.55f * amount;
            juce::ColourGradient glow (withAlpha (colour, m), c, colour.withAlpha ((juce::uint8) 0),
                                       c.translated (7.5f * r, 0.0f), true);
            glow.addColour (0.12, withAlpha (colour, 0.78f * m));
            glow.addColour (0.28, withAlpha (colour, 0.42f * m));
            glow.addColour (0.48, withAlpha (colour, 0.16f * m));
            glow.addColour (0.7, withAlpha (colour, 0.04f * m));
            g.setGradientFill (glow);
            g.fillEllipse (circle (c, 15.0f * r));

            g.setColour (withAlpha (colour, amount));
            g.fillEllipse (circle (c, 2.0f * r));
            g.setColour (withAlpha (Theme::highlightByVoicing[index], 0.9f * amount));
            g.fillEllipse (circle (c.translated (-0.15f * r, -0.15f * r), 0.9f * r));
        }
        else if (i == hoveredLamp)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x4c));
            g.fillEllipse (circle (c, 2.0f * r));
        }

        // Every hovered lamp, lit or not, also gets a thin underline starting 2.6 radii right of
        // its centre, near the bottom of its hit area.
        if (i == hoveredLamp)
        {
            const auto& h = hitAreas[index];
            g.setColour (colour.withAlpha ((juce::uint8) 0x73));
            g.fillRect (juce::Rectangle<float> (c.x + 2.6f * r, h.getBottom() - 0.4f * r, 0.62f * h.getWidth(), 1.2f));
        }
    }
}
} // namespace tn::ui
