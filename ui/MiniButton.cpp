/*
 * Draws a small framed button or a padlock and, when given a parameter, mirrors it as a bool. A
 * release inside asks the attachment for the opposite value, and the attachment's callback is what
 * sets on, repaints and calls onChange. glow() places the lit halo, and paintedArea() widens the
 * bounds to cover it. repaintPainted() has the parent redraw that whole area, because the halo
 * lies partly outside the component.
 */
#include "ui/MiniButton.h"

#include "ui/Theme.h"
#include "ui/WidgetMouse.h"

namespace tn::ui
{
namespace
{
juce::Colour withAlpha (juce::Colour c, float alpha) { return c.withAlpha (Theme::alphaByte (alpha)); }
} // namespace

MiniButton::MiniButton (Kind buttonKind, juce::RangedAudioParameter* parameter, juce::String labelText)
    : kind (buttonKind)
    , label (std::move (labelText))
{
    if (parameter != nullptr)
    {
        // Values from 0.5 up count as on; when a parameter is bound this callback is the only
        // place on changes, so clicks, automation and the initial update all take this path.
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter,
                                                                  [this] (float value)
                                                                  {
                                                                      on = value >= 0.5f;
                                                                      repaintPainted();
                                                                      if (onChange)
                                                                          onChange();
                                                                  });
        attachment->sendInitialUpdate();
    }
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setPaintingIsUnclipped (true); // the glow reaches past the bounds
}

MiniButton::~MiniButton() = default;

MiniButton::Glow MiniButton::glow() const
{
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto gh = (float) juce::jmax (getHeight() - 2, 0);

    // For a 40 by 20 button the halo is centred at (20, 10) with radius 0.8 * 38 = 30.4, well past
    // both edges; the padlock's halo instead sits on its body around the keyhole.
    if (kind == lock)
        return { { w * 0.5f + 1.0f, gh + 1.0f - 0.252f * gh }, 0.9f * gh }; // on the padlock's body
    return { { 1.0f + 0.5f * w, 1.0f + 0.5f * gh }, 0.8f * w };
}

juce::Rectangle<int> MiniButton::paintedArea() const
{
    const auto g = glow();
    const auto glowBounds = juce::Rectangle<float> (2.0f * g.radius, 2.0f * g.radius).withCentre (g.centre);
    // In that 40 by 20 example the halo square spans -10.4..50.4 by -20.4..40.4, whose integer
    // container grown by 1 is (-12, -22, 64, 64), and the union with the bounds is that square.
    return getLocalBounds().getUnion (glowBounds.getSmallestIntegerContainer().expanded (1));
}

void MiniButton::repaintPainted()
{
    // Moved into the parent's coordinates so the parent also redraws the halo outside the bounds;
    // without a parent only the bounds themselves can be repainted.
    if (auto* parent = getParentComponent())
        parent->repaint (paintedArea() + getPosition());
    else
        repaint();
}

void MiniButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void MiniButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void MiniButton::mouseUp (const juce::MouseEvent& e)
{
    if (! detail::isInside (e, *this))
        return;

    // Asks for the opposite of the shown state; on itself changes only when the attachment reports
    // back, and onClick runs either way.
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
    if (onClick)
        onClick();
}

void MiniButton::paint (juce::Graphics& g)
{
    if (kind == lock)
        paintLock (g);
    else
        paintButton (g);
}

void MiniButton::paintButton (juce::Graphics& g)
{
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto gh = (float) juce::jmax (getHeight() - 2, 0);
    const juce::Rectangle<float> r (1.0f, 1.0f, w, gh);
    const auto lit = on || progress > 0.0f;

    g.setColour (juce::Colour (0xff070707));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w + 2.0f, gh + 2.0f));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2a2a28), 1.0f, juce::Colour (0xff111110),
                                                       gh + 1.0f));
    g.fillRect (r);

    if (progress > 0.0f)
    {
        g.setColour (Theme::accent.withAlpha ((juce::uint8) 0x73));
        g.fillRect (r.withWidth (juce::jlimit (0.0f, w, w * progress)));
    }

    // Halo, tint, border and text brightness all scale with amount, and the text never drops below
    // half alpha while lit.
    if (lit)
    {
        const auto shape = glow();
        Theme::drawRadialGlow (g, shape.centre, shape.radius, Theme::accent, 0.25f * amount);
        g.setColour (withAlpha (Theme::accent, 0.18f * amount));
        g.fillRect (r);
        g.setColour (withAlpha (Theme::accent, 0.9f * amount));
    }
    else if (hovered)
    {
        g.setColour (Theme::text.withAlpha ((juce::uint8) 0x99));
    }
    else
    {
        g.setColour (Theme::line.brighter (0.4f));
    }
    g.drawRect (r, 1.0f);

    g.setColour (lit ? withAlpha (Theme::highlight, juce::jmax (amount, 0.5f))
                     : Theme::silver.withAlpha ((juce::uint8) 0xd9));
    g.setFont (Theme::monoFont (0.5f * gh, 0.12f));
    g.drawText (progress > 0.0f ? juce::String ("LISTEN") : label, r, juce::Justification::centred, false);
}

void MiniButton::paintLock (juce::Graphics& g)
{
    const auto gh = (float) juce::jmax (getHeight() - 2, 0);
    const auto colour = (on ? Theme::highlight : (hovered ? Theme::text : Theme::dim)).withAlpha ((juce::uint8) 0xe6);

    // The body stands on the bottom edge; the shackle rises from it and lifts clear on the right when open.
    const auto lit = glow();
    // The body is centred on the keyhole, spanning 0.62 by 0.42 of the inner height around c.
    const auto c = lit.centre; // the keyhole
    const auto x0 = c.x - 0.31f * gh;
    const auto y0 = c.y - 0.21f * gh;

    if (on)
        Theme::drawRadialGlow (g, c, lit.radius, Theme::accent, 0.35f * amount);

    const auto r = 0.1922f * gh;
    const auto lift = on ? 0.0f : 0.14f * gh;
    const auto top = y0 - 0.18f * gh - lift;
    juce::Path shackle;
    shackle.startNewSubPath (c.x - r, y0);
    shackle.lineTo (c.x - r, top);
    // Arc angles run clockwise from twelve o'clock, so -halfPi to halfPi goes from the left leg
    // over the top to the right leg.
    shackle.addCentredArc (c.x, top, r, r, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi);
    // Closed, the right leg reaches down into the body; open, the whole shackle is lifted by 0.14
    // of the height and the right leg stops short, so at a height of 20 it rises 2.8 pixels and
    // ends 1.68 above the body.
    shackle.lineTo (c.x + r, on ? y0 : y0 - 0.084f * gh);
    g.setColour (colour);
    g.strokePath (shackle, juce::PathStrokeType (juce::jmax (0.09f * gh, 1.2f), juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));

    g.fillRoundedRectangle (juce::Rectangle<float> (x0, y0, 0.62f * gh, 0.42f * gh), 0.06f * gh);
    g.setColour (juce::Colour (0xff0a0a0a));
    g.fillEllipse (juce::Rectangle<float> (0.1f * gh, 0.1f * gh).withCentre (c));
}
} // namespace tn::ui
