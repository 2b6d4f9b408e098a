/*
 * Shows a choice parameter as a framed field and steps it by clicks or the wheel. The attachment
 * carries the value both ways: its callback turns each new value into index and repaints, and step
 * sends the wrapped index back as one complete gesture. Hover only decides which chevron paint
 * lights. A parameter that is not a choice leaves choices empty, and then clicks and wheel steps
 * do nothing.
 */
#include "ui/ChoiceSelector.h"

#include "ui/Theme.h"
#include "ui/WidgetMouse.h"

namespace tn::ui
{
namespace
{
// Only an AudioParameterChoice has names; any other parameter type yields an empty list.
juce::StringArray choiceNames (juce::RangedAudioParameter& parameter)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return choice->choices;
    return {};
}
} // namespace

ChoiceSelector::ChoiceSelector (juce::RangedAudioParameter& p)
    : parameter (p)
    , attachment (p,
                  [this] (float value)
                  {
                      // The attachment is constructed before choices is filled, so this callback
                      // must not run until sendInitialUpdate below, when choices.size() is already
                      // known.
                      index = detail::choiceIndex (value, choices.size());
                      repaint();
                  })
    , choices (choiceNames (p))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    attachment.sendInitialUpdate();
}

ChoiceSelector::~ChoiceSelector() = default;

void ChoiceSelector::step (int delta)
{
    const auto n = choices.size();
    // The double modulo keeps the result in 0..n-1 for negative steps: with n = 3 and index 0,
    // delta -1 gives (3 + -1) % 3 = 2; with index 2, delta +1 gives (3 + 0) % 3 = 0.
    if (n > 0)
        attachment.setValueAsCompleteGesture ((float) ((n + (index + delta) % n) % n));
}

void ChoiceSelector::mouseMove (const juce::MouseEvent& e)
{
    // Repaints only when the pointer crosses the midline, not on every move.
    const auto side = e.position.x < (float) getWidth() * 0.5f ? -1 : 1;
    if (side != hoverSide)
    {
        hoverSide = side;
        repaint();
    }
}

void ChoiceSelector::mouseExit (const juce::MouseEvent&)
{
    hoverSide = 0;
    repaint();
}

void ChoiceSelector::mouseUp (const juce::MouseEvent& e)
{
    if (choices.isEmpty() || ! detail::isInside (e, *this))
        return;
    step (e.position.x < (float) getWidth() * 0.5f ? -1 : 1);
}

void ChoiceSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! choices.isEmpty())
        step (wheel.deltaY > 0.0f ? -1 : 1);
}

void ChoiceSelector::drawChevron (juce::Graphics& g, float x, float centreY, float height, int direction,
                                  juce::Colour colour)
{
    // With direction < 0 the arms sit at x + halfWidth and the tip at x - halfWidth, so the tip
    // points left; at height 20 the arms reach 3.2 above and below the centre.
    const auto halfHeight = 0.16f * height;
    const auto halfWidth = 0.08f * height * (direction < 0 ? 1.0f : -1.0f); // arms open away from the tip
    juce::Path p;
    p.startNewSubPath (x + halfWidth, centreY - halfHeight);
    p.lineTo (x - halfWidth, centreY);
    p.lineTo (x + halfWidth, centreY + halfHeight);
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ChoiceSelector::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto r = juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));

    g.setColour (juce::Colour (0xe60d0907));
    g.fillRect (r);
    g.setColour (juce::Colour (0xff3a2b22));
    g.drawRect (r, 1.0f);

    const auto arm = 0.22f * h;
    g.setColour (Theme::accent.withAlpha ((juce::uint8) 0x8c));
    g.drawLine (r.getX(), r.getY(), r.getX() + arm, r.getY(), 1.2f);
    g.drawLine (r.getX(), r.getY(), r.getX(), r.getY() + arm, 1.2f);
    g.drawLine (r.getRight(), r.getBottom(), r.getRight() - arm, r.getBottom(), 1.2f);
    g.drawLine (r.getRight(), r.getBottom(), r.getRight(), r.getBottom() - arm, 1.2f);

    const auto over = isMouseOver();
    drawChevron (g, 0.45f * h, 0.5f * h, h, -1, over && hoverSide < 0 ? Theme::accent : Theme::dim);
    drawChevron (g, w - 0.45f * h, 0.5f * h, h, 1, over && hoverSide > 0 ? Theme::accent : Theme::dim);

    g.setColour (Theme::text);
    g.setFont (Theme::monoFont (0.38f * h, 0.06f));
    g.drawText (choices[index], juce::Rectangle<float> (0.9f * h, 0.0f, juce::jmax (w - 1.8f * h, 0.0f), h),
                juce::Justification::centred, true);
}
} // namespace tn::ui
