/*
 * Checks TunerDisplay's static text, in-tune and needle-geometry helpers, then the widget's
 * behaviour: glow and needle easing across setState calls, click detection, and painting. Each
 * setState call acts as one display step, so the easing tests call it repeatedly rather than
 * waiting on time.
 */
#include "ui/Theme.h"
#include "ui/TunerDisplay.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using tn::ui::TunerDisplay;

namespace
{
// A live reading with both leading flags set. Passing the second flag as false means no pitch, and
// a default State means the tuner is off.
TunerDisplay::State reading (float cents, const char* note = "E1", float hz = 41.2f)
{
    return { true, true, note, cents, hz };
}
} // namespace

TEST (TunerDisplay, ReadOutTexts)
{
    const std::pair<float, const char*> cases[] = {
        { 12.34f, "+12.3" }, { 0.03f, "0.0" }, { 0.0f, "0.0" }, { -7.5f, "-7.5" },
        // Just below zero rounds to zero: no "-0.0".
        { -0.03f, "0.0" }, { -0.049f, "0.0" }, { -0.06f, "-0.1" }, { 0.06f, "+0.1" }, { -50.0f, "-50.0" },
    };
    for (const auto& [cents, text] : cases)
        EXPECT_EQ (TunerDisplay::centsText (cents), text) << cents;

    EXPECT_EQ (TunerDisplay::hertzText (41.2f), "41.2 HZ");
    EXPECT_EQ (TunerDisplay::idleText (true), "PLAY A STRING");
    EXPECT_EQ (TunerDisplay::idleText (false), "CLICK TO TUNE");
}

TEST (TunerDisplay, InTuneBelowThreeCentsAndTheGlowFollows)
{
    // The threshold is strict: 2.9 cents either side counts as in tune, and 3.0 does not. Without
    // a pitch the reading is never in tune.
    EXPECT_TRUE (TunerDisplay::isInTune (true, 2.9f));
    EXPECT_TRUE (TunerDisplay::isInTune (true, -2.9f));
    EXPECT_FALSE (TunerDisplay::isInTune (true, 3.0f));
    EXPECT_FALSE (TunerDisplay::isInTune (false, 0.0f));

    TunerDisplay inTune, outOfTune;
    // Thirty steps let the glow ease almost fully up for one display, while the other never rises
    // from zero.
    for (int i = 0; i < 30; ++i)
    {
        inTune.setState (reading (2.9f));
        outOfTune.setState (reading (3.0f));
    }
    EXPECT_GT (inTune.getGlow(), 0.99f);
    EXPECT_FLOAT_EQ (outOfTune.getGlow(), 0.0f);
}

TEST (TunerDisplay, NeedleLightsItsSegmentAndFadesOverNeighbours)
{
    // Each segment spans 2.5 cents and the centre sits at 20, so +80 cents would give 52; it is
    // clamped to 40, and -80 to 0.
    EXPECT_FLOAT_EQ (TunerDisplay::needlePosition (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (TunerDisplay::needlePosition (2.5f), 21.0f); // one segment is 2.5 cents
    EXPECT_FLOAT_EQ (TunerDisplay::needlePosition (80.0f), 40.0f);
    EXPECT_FLOAT_EQ (TunerDisplay::needlePosition (-80.0f), 0.0f);

    // A lit segment is full, its neighbours get 0.375, and two away gets nothing. At 20.5 both
    // segments get 0.6875, the average of 1 and 0.375.
    EXPECT_FLOAT_EQ (TunerDisplay::segmentLight (20, 20.0f), 1.0f);
    EXPECT_FLOAT_EQ (TunerDisplay::segmentLight (19, 20.0f), 0.375f);
    EXPECT_FLOAT_EQ (TunerDisplay::segmentLight (21, 20.0f), 0.375f);
    EXPECT_NEAR (TunerDisplay::segmentLight (20, 20.5f), 0.6875f, 1e-6);
    EXPECT_NEAR (TunerDisplay::segmentLight (21, 20.5f), 0.6875f, 1e-6);
    EXPECT_FLOAT_EQ (TunerDisplay::segmentLight (18, 20.0f), 0.0f);
}

TEST (TunerDisplay, NeedleEasesAndHoldsWithoutPitch)
{
    TunerDisplay display;
    display.setState (reading (10.0f));
    // Each step moves 45% of the remaining distance from 0: 10 × 0.45 = 4.5, then 4.5 + (10 − 4.5)
    // × 0.45.
    EXPECT_FLOAT_EQ (display.getDisplayedCents(), 4.5f);
    display.setState (reading (10.0f));
    EXPECT_FLOAT_EQ (display.getDisplayedCents(), 4.5f + 5.5f * 0.45f);

    const auto held = display.getDisplayedCents();
    display.setState ({ true, false, {}, 0.0f, 0.0f });
    EXPECT_FLOAT_EQ (display.getDisplayedCents(), held);
}

TEST (TunerDisplay, ClicksOnlyOnReleaseInside)
{
    TunerDisplay display;
    display.setSize (480, 96);
    int clicks = 0;
    display.onClick = [&] { ++clicks; };

    widget_test::click (display, { 100.0f, 40.0f });
    EXPECT_EQ (clicks, 1);
    // Both releases fall outside the 480×96 bounds (y 120, and x at the right edge), so neither
    // counts as a click.
    widget_test::click (display, { 100.0f, 40.0f }, { 100.0f, 120.0f });
    widget_test::click (display, { 100.0f, 40.0f }, { 480.0f, 40.0f });
    EXPECT_EQ (clicks, 1);
}

TEST (TunerDisplay, PaintsTheNeedleAndTheHoverOnlyWhileOff)
{
    juce::SharedResourcePointer<tn::ui::Theme::FontCache> fonts;
    TunerDisplay display;
    display.setSize (480, 96);

    // Needle dead centre: the centre segment is lit, the strip's left end is not.
    display.setState (reading (0.0f));
    auto image = widget_test::paintOver (display);
    // The strip spans 86% of the width in 41 segments, about 10.07 px each, starting 33.6 px in.
    // Sampling at 77% of the height, segment 20's centre lies at left + 20.5 pitches.
    const auto pitch = 0.86f * 480.0f / 41.0f;
    const auto left = (480.0f - 0.86f * 480.0f) / 2.0f;
    const auto y = 0.77f * 96.0f;
    EXPECT_GT (widget_test::brightness (image, { left + 20.5f * pitch, y }), 200);
    EXPECT_LT (widget_test::brightness (image, { left + 0.5f * pitch, y }), 60);

    // Hover tints the corner area only while the tuner is off.
    const juce::Point<float> corner (6.0f, 6.0f);
    display.mouseEnter (widget_test::event (display, { 10.0f, 10.0f }));
    // With a reading shown the tuner is on, so hovering leaves the corner dark. The default State
    // switches it off, and the tint appears.
    EXPECT_EQ (widget_test::brightness (widget_test::paintOver (display), corner), 0);
    display.setState ({});
    EXPECT_GT (widget_test::brightness (widget_test::paintOver (display), corner), 0);
    display.mouseExit (widget_test::event (display, { 10.0f, 10.0f }));
    EXPECT_EQ (widget_test::brightness (widget_test::paintOver (display), corner), 0);
}
