/*
 * Shows a row of labelled segments bound to a choice parameter, one of them selected. Clicks and
 * setIndex send an index to the attachment, and only its callback sets index, calls onChange and
 * repaints.
 */
#include "ui/SegmentSwitch.h"

#include "ui/Theme.h"
#include "ui/WidgetMouse.h"

namespace tn::ui
{
SegmentSwitch::SegmentSwitch (juce::RangedAudioParameter& parameter, juce::StringArray segmentLabels)
    : attachment (parameter,
                  [this] (float value)
                  {
                      index = detail::choiceIndex (value, labels.size());
                      if (onChange)
                          onChange (index);
                      repaint();
                  })
    , labels (std::move (segmentLabels))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Runs after labels is filled, since the callback reads its size.
    attachment.sendInitialUpdate();
}

SegmentSwitch::~SegmentSwitch() = default;

void SegmentSwitch::setIndex (int i)
{
    // The index is clamped to 0..size - 1 (0 with no labels) and shows only once the attachment
    // reports back.
    attachment.setValueAsCompleteGesture ((float) juce::jlimit (0, juce::jmax (labels.size() - 1, 0), i));
}

void SegmentSwitch::mouseUp (const juce::MouseEvent& e)
{
    const auto n = labels.size();
    if (n <= 0 || ! detail::isInside (e, *this))
        return;

    // The segment under the pointer: at x = 85 in a 120-wide switch with three labels, 85 / 120 *
    // 3 = 2.125 gives segment 2, and the clamp covers a release on the right edge.
    const auto segment = (int) (e.position.x / (float) getWidth() * (float) n);
    attachment.setValueAsCompleteGesture ((float) juce::jlimit (0, n - 1, segment));
}

void SegmentSwitch::paint (juce::Graphics& g)
{
    const auto r = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0),
                                           (float) juce::jmax (getHeight() - 2, 0));
    const auto gh = r.getHeight();
    // At least one, so segmentWidth never divides by zero when there are no labels.
    const auto count = juce::jmax (labels.size(), 1);
    // A zero amount still leaves the selection at 0.3 of full strength.
    const auto a = 0.3f + 0.7f * amount;
    const auto inset = 0.12f * gh;
    const auto segmentWidth = r.getWidth() / (float) count;

    g.setColour (juce::Colour (0xeb0b0a09));
    g.fillRect (r);
    g.setColour (juce::Colour (0xff35322f));
    g.drawRect (r, 1.0f);

    g.setFont (Theme::monoFont (0.42f * gh, 0.12f));
    for (int i = 0; i < count; ++i)
    {
        const juce::Rectangle<float> s (1.0f + (float) i * segmentWidth + inset, 1.0f + inset,
                                        juce::jmax (juce::jmax (segmentWidth, 0.0f) - 2.0f * inset, 0.0f),
                                        juce::jmax (gh - 2.0f * inset, 0.0f));
        if (i == index)
        {
            g.setColour (Theme::accent.withAlpha (Theme::alphaByte (0.2f * a)));
            g.fillRect (s);
            g.setColour (Theme::accent.withAlpha (Theme::alphaByte (0.8f * a)));
            g.drawRect (s, 1.0f);
            g.setColour (Theme::highlight.withAlpha (Theme::alphaByte (juce::jmax (a, 0.55f))));
        }
        else
        {
            g.setColour (Theme::dim);
        }
        g.drawText (labels[i], s, juce::Justification::centred, false);
    }
}
} // namespace tn::ui
