/*
 * Tests for StudioPage, each run over the fixture's processor. A test sets parameters by id with
 * set and get, advances the page's animation with refresh ticks, and then checks three kinds of
 * result. The first is state the page exposes, such as fades, meters, hoverLine and dragLine. The
 * second is pixels, rendered on black and sampled for brightness at chosen points. The third is
 * the static curve and scale functions. The page is built in SetUp only after the fixture's own
 * SetUp, because it is constructed from *processor.
 */
#include "AmpStudioTestSupport.h"
#include "PeerMouse.h"

#include "engine/TharnokeProcessor.h"
#include "ui/SpectrumAnalyser.h"
#include "ui/pages/StudioPage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ampstudio_test;
using tn::ui::StudioPage;

namespace
{
class StudioPageTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        page = std::make_unique<StudioPage> (*processor);
        // The fixed 1504 x 624 bounds place the plates and plots where the hard-coded probe points
        // below expect them, such as (30, 450) and the accent bars at x 16 and 552.
        page->setBounds (0, 0, 1504, 624);
    }

    void TearDown() override { page.reset(); }

    // Each refresh call is one animation tick, so fades and meter falls are measured in calls
    // rather than in time.
    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            page->refresh();
    }

    // Forty ticks are enough for both unit fades to reach exactly 1, as the bypass test checks
    // right after calling this.
    void bothUnitsOn()
    {
        set ("subOn", 1.0f);
        set ("satOn", 1.0f);
        set ("studioBypass", 0.0f);
        ticks (40);
    }

    ui_test::ThemeResources theme;
    std::unique_ptr<StudioPage> page;
};
} // namespace

// Bypass takes both fades from 1 to 0 within forty ticks and sets every dial to 0.35 and every
// button to 0. The accent bars stay above 0.7 brightness while the rest of the page darkens.
TEST_F (StudioPageTest, StudioBypassFadesBothUnitsButKeepsTheirPlatesLit)
{
    bothUnitsOn();
    EXPECT_EQ (page->subFade, 1.0f);
    EXPECT_EQ (page->satFade, 1.0f);

    // The accent bar under each unit's title is part of the lit plate.
    const auto subBar = juce::Point<float> (16 + 24 + 20, 14 + 62.5f);
    // The saturator plate's bar sits at the same offsets from x 552 as the sub plate's bar does
    // from x 16.
    const auto satBar = juce::Point<float> (552 + 24 + 20, 14 + 62.5f);
    // A point inside the page away from the plates, compared before and after bypass to detect the
    // veil.
    const auto veilProbe = juce::Point<float> (30, 450);
    const auto before = paintOnBlack (*page);

    set ("studioBypass", 1.0f);
    ticks (40);
    EXPECT_EQ (page->subFade, 0.0f);
    EXPECT_EQ (page->satFade, 0.0f);

    for (auto* dial : page->dials())
        EXPECT_FLOAT_EQ (dial->amount, 0.35f) << dial->label;

    EXPECT_EQ (page->phaseButton.amount, 0.0f);
    EXPECT_EQ (page->splitButton.amount, 0.0f);
    EXPECT_EQ (page->typeSwitch.amount, 0.0f);

    const auto after = paintOnBlack (*page);
    EXPECT_GT (brightnessAt (after, subBar), 0.7f);
    EXPECT_GT (brightnessAt (after, satBar), 0.7f);
    EXPECT_LT (brightnessAt (after, veilProbe), brightnessAt (before, veilProbe)); // veiled

    // No ticks are run here: switching the unit off is enough for the next paint to draw its plate
    // below 0.4.
    set ("subOn", 0.0f); // a unit switched off draws its plate unlit
    EXPECT_LT (brightnessAt (paintOnBlack (*page), subBar), 0.4f);
}

// With splits at 600 and 1000 Hz, the mid-high line is drawn at 1200 Hz, twice the low split,
// because 1000 lies below that. Hit-testing still uses the parameter's own 1000 Hz position.
TEST_F (StudioPageTest, MidHighLineIsDrawnWhereTheSaturatorSplitsButGrabbedAtItsValue)
{
    bothUnitsOn();
    set ("satXLow", 600.0f);
    set ("satXHigh", 1000.0f);
    EXPECT_FLOAT_EQ (page->drawnMidHighFrequency(), 1200.0f);

    // A row 120 px into the band graph, where the vertical split lines cross.
    const auto y = page->bandGraphArea().getY() + 120.0f;
    const auto drawnX = page->bandFrequencyToX (1200.0f);
    const auto valueX = page->bandFrequencyToX (1000.0f);
    const auto image = paintOnBlack (*page);
    EXPECT_GT (brightnessAt (image, { drawnX, y }), 0.45f);
    EXPECT_LT (brightnessAt (image, { valueX, y }), 0.25f);

    page->mouseMove (ui_test::mouseEvent (*page, { valueX, y }));
    EXPECT_EQ (page->hoverLine, 2);
    page->mouseMove (ui_test::mouseEvent (*page, { drawnX, y }));
    EXPECT_EQ (page->hoverLine, -1);

    set ("satXHigh", 3000.0f); // above twice the low split, drawn where it is
    EXPECT_FLOAT_EQ (page->drawnMidHighFrequency(), 3000.0f);
}

// Each case drags a crossover line far outside the page and checks the clamp: sub between 60 and
// 300 Hz, low split no lower than 80 Hz, high split no higher than 5000 Hz. Each drag must give
// exactly one begin and one end gesture and leave dragLine at -1.
TEST_F (StudioPageTest, CrossoverDragsClampAndHoldOneGesture)
{
    struct Case
    {
        const char* id;
        int line;
        float fromHz, toX, expectedHz;
    };

    const auto plot = page->subPlotArea();
    const auto graphY = page->bandGraphArea().getCentreY();

    for (const auto& c : { Case { "subXover", 0, 150.0f, -400.0f, 60.0f }, Case { "subXover", 0, 60.0f, 3000.0f, 300.0f },
                           Case { "satXLow", 1, 300.0f, -400.0f, 80.0f }, Case { "satXHigh", 2, 1500.0f, 3000.0f, 5000.0f } })
    {
        set (c.id, c.fromHz);
        const auto fromX = c.line == 0 ? page->subFrequencyToX (c.fromHz) : page->bandFrequencyToX (c.fromHz);
        GestureCounter gestures;
        auto* parameter = processor->parameters.getParameter (c.id);
        // Attached per case and removed at the end of the loop, so the gesture counts cover only
        // this drag.
        parameter->addListener (&gestures);

        page->mouseDown (ui_test::mouseEvent (*page, { fromX, graphY }));
        EXPECT_EQ (page->dragLine, c.line) << c.id;
        page->mouseDrag (ui_test::mouseEvent (*page, { c.toX, graphY }, {}, { fromX, graphY }));
        page->mouseUp (ui_test::mouseEvent (*page, { c.toX, graphY }, {}, { fromX, graphY }));

        EXPECT_FLOAT_EQ (get (c.id), c.expectedHz) << c.id;
        EXPECT_EQ (gestures.begins, 1) << c.id;
        EXPECT_EQ (gestures.ends, 1) << c.id;
        EXPECT_EQ (page->dragLine, -1);
        parameter->removeListener (&gestures);
    }

    // Inside the plot the sub line follows the mouse on the plot's 20 Hz .. 2 kHz scale.
    set ("subXover", 150.0f);
    const auto from = page->subFrequencyToX (150.0f);
    // On a log scale from 20 Hz to 2 kHz, the midpoint is sqrt(20 x 2000) = 200 Hz.
    const auto to = plot.getX() + 0.5f * plot.getWidth(); // 200 Hz
    drag (*page, { from, graphY }, { to, graphY });
    EXPECT_NEAR (get ("subXover"), 200.0f, 1.0f);

    // A press away from every line drags nothing.
    set ("subXover", 150.0f);
    // Pressing 5 px from the plot's left edge is far from the 150 Hz line, so the drag finds no
    // line to move.
    drag (*page, { plot.getX() + 5.0f, graphY }, { plot.getRight(), graphY });
    EXPECT_FLOAT_EQ (get ("subXover"), 150.0f);
}

TEST_F (StudioPageTest, SubAndAmpCurves)
{
    // With the split on, the sub and the high-passed amp add up to flat at every frequency.
    for (const auto hz : { 40.0f, 60.0f, 150.0f, 400.0f, 600.0f }) // both curves above their -60 dB floor
    {
        // Each curve is turned from dB to linear gain with 10^(dB/20). At 150 Hz the sub is at
        // -6.02 dB (0.5), so the amp must also give 0.5 for the sum to be 1.
        const auto sum = std::pow (10.0f, StudioPage::subCurveDb (hz, 150.0f, 1.0f) / 20.0f)
                         + std::pow (10.0f, StudioPage::ampCurveDb (hz, 150.0f, true) / 20.0f);
        EXPECT_NEAR (sum, 1.0f, 1.0e-4f) << hz;

        EXPECT_EQ (StudioPage::ampCurveDb (hz, 150.0f, false), 0.0f); // split off: the amp is flat
        // A sub gain of 0 puts the curve on its -60 dB floor, the bottom of the plot.
        EXPECT_EQ (StudioPage::subCurveDb (hz, 150.0f, 0.0f), -60.0f); // silent sub along the bottom
    }

    EXPECT_NEAR (StudioPage::subCurveDb (150.0f, 150.0f, 1.0f), -6.02f, 0.01f);
    EXPECT_EQ (page->subDecibelsToY (-60.0f), page->subPlotArea().getBottom());
    EXPECT_EQ (page->subDecibelsToY (0.0f), page->subPlotArea().getY());
    EXPECT_NEAR (page->subFrequencyToX (2000.0f), page->subPlotArea().getRight(), 1.0e-3f);
    // Converting a frequency to x and back must return the same frequency, within 0.01 Hz.
    EXPECT_NEAR (page->bandXToFrequency (page->bandFrequencyToX (440.0f)), 440.0f, 0.01f);
}

// subGain gives 0 at or below the floor, so the curve lies on the plot's bottom edge. Above the
// floor it is the linear gain: -24 dB gives 10^(-24/20) = 0.0631, and 0 dB gives 1.
TEST_F (StudioPageTest, SubLevelAtOrBelowTheFloorDrawsAlongTheBottom)
{
    for (const auto db : { -100.0f, -140.0f })
    {
        EXPECT_EQ (StudioPage::subGain (db), 0.0f);
        EXPECT_EQ (page->subDecibelsToY (StudioPage::subCurveDb (40.0f, 150.0f, StudioPage::subGain (db))),
                   page->subPlotArea().getBottom());
    }

    EXPECT_NEAR (StudioPage::subGain (-24.0f), 0.0631f, 1.0e-4f);
    EXPECT_FLOAT_EQ (StudioPage::subGain (0.0f), 1.0f);
}

// With no analyser the spectrum stays at zero. Once one is set, a single tick copies its bands
// across.
TEST_F (StudioPageTest, SpectrumFollowsTheAnalyserAndRestsWithout)
{
    ticks (3);
    for (auto v : page->spectrum)
        EXPECT_EQ (v, 0.0f);

    SpectrumAnalyser analyser;
    analyser.bands.fill (0.5f);
    page->analyser = &analyser;
    ticks (1);
    for (auto v : page->spectrum)
        EXPECT_EQ (v, 0.5f);
    // The page holds a raw pointer to the stack analyser, so it is cleared before the analyser
    // goes out of scope.
    page->analyser = nullptr;
}

// The first tick takes the new peak. When the next reading is lower, the meter falls to 0.85 of
// what it showed rather than dropping to the reading: 0.8 becomes 0.68, not 0.1.
TEST_F (StudioPageTest, MetersHoldPeaksAndFall)
{
    processor->cleanSub.meterLevel.store (0.8f);
    processor->saturator.bandLevel[1].store (0.4f);
    ticks (1);
    EXPECT_FLOAT_EQ (page->subMeter, 0.8f);
    EXPECT_FLOAT_EQ (page->bandLevels[1], 0.4f);

    processor->cleanSub.meterLevel.store (0.1f);
    processor->saturator.bandLevel[1].store (0.0f);
    ticks (1);
    EXPECT_FLOAT_EQ (page->subMeter, 0.8f * 0.85f);
    EXPECT_FLOAT_EQ (page->bandLevels[1], 0.4f * 0.85f);
}

TEST_F (StudioPageTest, ToggleRedrawsThePlates)
{
    auto& repaints = RepaintCounter::attach (*page);
    // Flips whatever state satOn holds, so the test works from either default.
    set ("satOn", get ("satOn") >= 0.5f ? 0.0f : 1.0f);
    EXPECT_GE (repaints.count, 1);
    // No tick is run: the parameter change alone must schedule a repaint and invalidate the cached
    // background.
    EXPECT_FALSE (page->getCachedBackground().isValid());
}

TEST_F (StudioPageTest, TheMouseLeavingThePageLetsGoOfTheHoveredLine)
{
    bothUnitsOn();
    const auto unhovered = paintOnBlack (*page);
    const juce::Point<float> line (page->subFrequencyToX (get ("subXover")), page->subPlotArea().getCentreY());

    // PeerMouse sends moves through the window, so moving off the window delivers the exit that
    // clears the hover.
    ui_test::PeerMouse mouse (*page);
    mouse.moveTo (*page, line);
    ASSERT_EQ (page->hoverLine, 0);
    EXPECT_GT (ui_test::largestStep (paintOnBlack (*page), unhovered), 40); // the line drawn wide and bright

    mouse.moveTo (*page, { -30.0f, line.y }); // off the window, straight from the line
    EXPECT_EQ (page->hoverLine, -1);
    EXPECT_EQ (page->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // A largest pixel step of at most 2 against the unhovered image means the wide hover drawing
    // has gone.
    EXPECT_LE (ui_test::largestStep (paintOnBlack (*page), unhovered), 2);
}
