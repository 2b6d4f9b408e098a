/*
 * Exercises the level meter's pure scale helpers (lit segment count, peak segment index, dB text)
 * and its setLevel tick, which both decays the level and holds the peak and decides whether a
 * repaint is due. Each setLevel call is one tick: the tests count calls to measure decay and hold
 * times and count repaints to check that only visible changes redraw. Painting tests need a theme
 * in scope and a sized meter.
 */
#include "AmpStudioTestSupport.h"

#include "ui/LevelMeter.h"

#include <gtest/gtest.h>

using namespace ampstudio_test;
using tn::ui::LevelMeter;

TEST (LevelMeterTest, FullScaleLightsEverySegment)
{
    LevelMeter meter ("IN");
    meter.setLevel (1.0f, false);
    // 26 lit segments puts the peak marker on index 25, the topmost, so peakSegment is the index
    // of the last lit segment.
    EXPECT_FLOAT_EQ (LevelMeter::litSegments (meter.level), 26.0f);
    EXPECT_EQ (LevelMeter::peakSegment (meter.peak), 25);
    EXPECT_EQ (LevelMeter::levelText (meter.level), "0.0");
}

TEST (LevelMeterTest, HalfScaleFromSilence)
{
    ui_test::ThemeResources theme;
    LevelMeter meter ("OUT");
    meter.setSize (48, 384);
    meter.setLevel (0.5f, false);
    // 0.5 is about -6.02 dB; 26 × (54 - 6.02) / 54 ≈ 23.1, a column linear in dB from -54 to 0 dB,
    // whose last fully lit index is 22.
    EXPECT_NEAR (LevelMeter::litSegments (meter.level), 23.1f, 0.01f);
    EXPECT_EQ (LevelMeter::peakSegment (meter.peak), 22);

    // Segment 22 is lit full, 23 only at a tenth, 24 (the red top) dark.
    const auto image = paintOnBlack (meter);
    // With w = 48: yb = 384 - 55.2 = 328.8 is the column's bottom edge, and pitch = (328.8 - 43.2)
    // / 26 ≈ 10.98 px per segment.
    const auto w = 48.0f, yb = 384.0f - 1.15f * w, pitch = (yb - 0.9f * w) / 26.0f;
    const auto segmentCentre = [&] (int i) { return juce::Point<float> (w / 2.0f, yb - ((float) i + 0.5f) * pitch); };
    EXPECT_GT (brightnessAt (image, segmentCentre (22)), 0.9f);
    // Segment 23 is only 0.1 lit (23.1 - 23), so its centre stays dim.
    EXPECT_LT (brightnessAt (image, segmentCentre (23)), 0.2f);
    EXPECT_LT (brightnessAt (image, segmentCentre (24)), 0.12f);
    EXPECT_GT (brightnessAt (image, segmentCentre (0)), 0.9f);
}

TEST (LevelMeterTest, FallsAndHoldsThePeak)
{
    LevelMeter meter ("IN");
    meter.setLevel (1.0f, false);

    // Each silent call multiplies the level by 0.88, so after n calls it is 0.88^n until it snaps
    // to zero on call 91.
    for (int call = 1; call <= 91; ++call)
    {
        meter.setLevel (0.0f, false);

        if (call <= 90)
            EXPECT_NEAR (meter.level, std::pow (0.88f, (float) call), 1.0e-6f) << call;
        else
            EXPECT_EQ (meter.level, 0.0f); // snaps on the 91st fall

        // The peak stays at full scale for 45 ticks, then drops by 0.05 on the 46th.
        if (call <= 45)
            EXPECT_EQ (meter.peak, 1.0f) << call;
        else if (call == 46)
            EXPECT_FLOAT_EQ (meter.peak, 0.95f);
    }
}

TEST (LevelMeterTest, ValueTextAndTheBottomOfTheScale)
{
    struct Case
    {
        float level;
        const char* text;
    };

    // The "-INF" cutoff lies between 0.0009 (about -60.9 dB) and 0.0011 (about -59.2 dB).
    for (const auto& c : { Case { 0.0009f, "-INF" }, Case { 0.0011f, "-59.2" }, Case { 0.0f, "-INF" },
                           Case { 0.5f, "-6.0" } })
        EXPECT_EQ (LevelMeter::levelText (c.level), c.text) << c.level;

    // The column starts at -54 dB: neither level lights a segment or a peak marker.
    for (auto level : { 0.0009f, 0.0011f })
    {
        EXPECT_EQ (LevelMeter::litSegments (level), 0.0f);
        EXPECT_EQ (LevelMeter::peakSegment (level), -1);
    }
}

TEST (LevelMeterTest, RepaintsOnlyWhenSomethingVisibleChanged)
{
    LevelMeter meter ("IN");
    meter.setSize (48, 384);
    auto& repaints = RepaintCounter::attach (meter);

    for (int i = 0; i < 100; ++i)
        meter.setLevel (0.0f, false); // an idle meter never repaints
    EXPECT_EQ (repaints.count, 0);

    meter.setLevel (0.0f, true); // only the clip flag changes
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (meter.clip);

    meter.setLevel (0.5f, true); // a new peak, then its hold repaints every tick
    EXPECT_EQ (repaints.count, 2);

    // The clip flag stays set throughout, so repaints settle once the held peak has decayed away.
    for (int i = 0; i < 2000; ++i) // long after the peak has fallen away
        meter.setLevel (0.0f, true);

    const auto settled = repaints.count;
    meter.setLevel (0.0f, true);
    EXPECT_EQ (repaints.count, settled);
}

TEST (LevelMeterTest, AFallingPeakRepaintsAfterTheLevelHasGone)
{
    LevelMeter meter ("OUT");
    meter.setSize (48, 384);
    auto& repaints = RepaintCounter::attach (meter);

    meter.setLevel (0.5f, false);
    int peakMoves = 0, repaintedMoves = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const auto segment = LevelMeter::peakSegment (meter.peak);
        const auto before = repaints.count;
        meter.setLevel (0.0f, false);
        if (LevelMeter::peakSegment (meter.peak) != segment)
        {
            ++peakMoves;
            repaintedMoves += repaints.count > before ? 1 : 0;
        }
    }
    EXPECT_GT (peakMoves, 5);
    // Every tick on which the peak's segment index changes must trigger a repaint, even with the
    // level already at zero.
    EXPECT_EQ (repaintedMoves, peakMoves); // the held peak never stays drawn where it no longer is
    EXPECT_EQ (LevelMeter::peakSegment (meter.peak), -1);
}

TEST (LevelMeterTest, AnyReleaseClicks)
{
    LevelMeter meter ("OUT");
    meter.setSize (48, 384);
    int clicks = 0;
    meter.onClick = [&] { ++clicks; };
    ui_test::click (meter, { 24.0f, 100.0f });
    // Release outside the bounds still counts as a click.
    ui_test::click (meter, { 24.0f, 100.0f }, { 400.0f, -50.0f }); // released outside
    EXPECT_EQ (clicks, 2);
}
