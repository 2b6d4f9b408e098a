/*
 * Tests the amp page by setting a prepared processor's parameters and atomic meters, calling the
 * page's refresh as the editor's timer would, and then checking the page's animated fields, its
 * painted pixels or the repaints it asks for. Each test gets a new page at 1504 by 624 in SetUp. A
 * number of ticks is how long a fade has had to settle. playSine pushes stereo blocks of 512
 * samples through the processor and keeps a running sample position, so the sine stays continuous
 * from one call to the next.
 */
#include "AmpStudioTestSupport.h"

#include "engine/TharnokeProcessor.h"
#include "ui/pages/AmpPage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ampstudio_test;
using tn::ui::AmpPage;

namespace
{
class AmpPageTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare();
        // The page is created only after the fixture is set up and the processor prepared, so its
        // first refresh already sees a prepared processor.
        page = std::make_unique<AmpPage> (*processor);
        page->setBounds (0, 0, 1504, 624);
    }

    // The page holds a reference to the processor, so it is destroyed here while the processor is
    // still alive.
    void TearDown() override { page.reset(); }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            page->refresh();
    }

    void playSine (double seconds, float amplitude)
    {
        // The block count is truncated: 1.0 s gives 93 blocks (47616 samples), 3.0 s gives 281 and
        // 1.1 s gives 103. Adding 512 to samplesPlayed after each block lets the next block start
        // at the right phase.
        for (int b = 0; b < (int) (seconds * 48000.0 / 512.0); ++b, samplesPlayed += 512)
        {
            auto block = sine (2, 512, amplitude, 82.4, 48000.0, samplesPlayed);
            run (block);
        }
    }

    // The gain reduction atomic of the compressor of the currently active amp. Tests store into it
    // to make the page show a reduction without running the compressor.
    std::atomic<float>& compressorReduction() { return processor->amps[processor->activeAmp.load()].compressor.gainReductionDb; }

    ui_test::ThemeResources theme;
    std::unique_ptr<AmpPage> page;
    int samplesPlayed = 0;
};
} // namespace

TEST_F (AmpPageTest, AmpOffFadesTheGlowsAndDimsTheVoicingLamps)
{
    set ("ampOn", 1.0f);
    processor->ampPeak.store (0.5f);
    ticks (80);
    EXPECT_EQ (page->ampOnLevel, 1.0f);
    EXPECT_GT (page->ampGlow, 0.5f);
    // The voicing switch's amount is read only after a paint pass.
    paintOnBlack (*page);
    EXPECT_FLOAT_EQ (page->voicingSwitch.amount, 1.0f);

    set ("ampOn", 0.0f);
    ticks (80);
    EXPECT_EQ (page->ampOnLevel, 0.0f);
    EXPECT_LT (page->ampGlow, 1.0e-3f);
    EXPECT_EQ (page->presence(), 0.0f);
    paintOnBlack (*page);
    EXPECT_FLOAT_EQ (page->voicingSwitch.amount, 0.25f);

    // Only the glows and lamps follow the amp switch; the dials keep full brightness whether the
    // amp is on or off.
    for (auto& dial : page->dials) // the knobs themselves stay bright
        EXPECT_EQ (dial.amount, 1.0f);
}

TEST_F (AmpPageTest, BypassDimsThePresenceAndSilencesTheOutputMeter)
{
    set ("ampOn", 1.0f);
    ticks (80);
    set ("bypass", 1.0f);
    processor->ampPeak.store (0.5f);
    processor->inputPeak.store (0.5f);
    processor->outputPeak.store (0.8f);
    // Peaks are stored after bypass is set, so the 60 ticks show how a bypassed page reacts to
    // signal.
    ticks (60);

    EXPECT_FALSE (page->isActive());
    EXPECT_FLOAT_EQ (page->presence(), 0.3f);
    EXPECT_LT (page->ampGlow, 1.0e-3f);
    EXPECT_EQ (page->outputMeter.level, 0.0f);
    EXPECT_GT (page->inputMeter.level, 0.4f); // the input meter keeps working
}

TEST_F (AmpPageTest, TunerStopsTheLevelGlowsAndFlashes)
{
    set ("ampOn", 1.0f);
    processor->tunerOn.store (true);
    processor->ampPeak.store (1.0f);
    processor->lowBandPeak.store (1.0f);
    ticks (2);
    // The onset is counted two ticks after the first refresh, so it is a later onset and would
    // flash if the tuner allowed it.
    processor->onsetCounter.fetch_add (1);
    ticks (60);

    EXPECT_FALSE (page->isActive());
    EXPECT_LT (page->ampGlow, 1.0e-3f);
    EXPECT_LT (page->lowGlow, 1.0e-3f);
    EXPECT_EQ (page->onsetFlash, 0.0f);
    EXPECT_EQ (page->presence(), 1.0f); // the base glow stays
}

TEST_F (AmpPageTest, FirstRefreshNeverFlashesLaterOnsetsDo)
{
    set ("ampOn", 1.0f);
    // The counter starts at an arbitrary value. The first refresh takes it as the baseline without
    // a flash, and only a later increment counts as a new onset.
    processor->onsetCounter.store (17);
    ticks (1);
    EXPECT_EQ (page->onsetFlash, 0.0f);

    processor->onsetCounter.fetch_add (1);
    ticks (1);
    EXPECT_GE (page->onsetFlash, 0.5f);

    ticks (60); // and it decays away
    EXPECT_EQ (page->onsetFlash, 0.0f);
}

TEST_F (AmpPageTest, GainReductionStripLightsTwelveDecibelsAcrossEightSegments)
{
    set ("ampOn", 1.0f);
    // At double size each segment spans about 11 pixels, so a single probe lands well inside it.
    page->setBounds (0, 0, 3008, 1248); // large enough to probe single segments
    // k converts artwork units to local pixels at this width: 3008 / 3548 ≈ 0.848.
    const auto k = 3008.0f / 3548.0f;
    // The strip's left edge lies 52 artwork units left of the first knob's artwork x.
    const auto x0 = page->artworkToLocal (AmpPage::knobArtworkX (0), 0.0f).x - 52.0f * k;
    const auto y = page->artworkToLocal (0.0f, 1068.0f).y;
    // Probes the centre of segment j at a pitch of 13 artwork units. For j = 0 that is x0 + 6.5 k
    // ≈ x0 + 5.5 px.
    const auto segmentBrightness = [&] (const juce::Image& image, int j)
    { return brightnessAt (image, { x0 + ((float) j + 0.5f) * 13.0f * k, y }); };

    struct Case
    {
        float reductionDb;
        std::array<float, 8> expected; // brightness per segment: 1 lit, 0.5 half, 0 dark
    };

    // At 1.5 dB per segment, 6 dB lights 4 segments and 2.25 dB lights 1.5 segments: the first
    // full and the second half.
    for (const auto& c : { Case { 6.0f, { 1, 1, 1, 1, 0, 0, 0, 0 } }, Case { 2.25f, { 1, 0.5f, 0, 0, 0, 0, 0, 0 } } })
    {
        compressorReduction().store (c.reductionDb);
        ticks (80);
        // After 80 ticks compGlow has settled on the stored reduction, so the segment count is
        // exact.
        EXPECT_NEAR (page->compGlow, c.reductionDb, 0.01f);
        EXPECT_NEAR (AmpPage::gainReductionSegments (page->compGlow), c.reductionDb / 1.5f, 0.01f);

        const auto image = paintOnBlack (*page);

        for (int j = 0; j < 8; ++j)
        {
            const auto b = segmentBrightness (image, j);

            if (c.expected[(size_t) j] == 1.0f)
                EXPECT_GT (b, 0.9f) << c.reductionDb << " segment " << j;
            else if (c.expected[(size_t) j] == 0.0f)
                EXPECT_LT (b, 0.15f) << c.reductionDb << " segment " << j;
            else
            {
                EXPECT_GT (b, 0.3f) << c.reductionDb << " segment " << j;
                EXPECT_LT (b, 0.8f) << c.reductionDb << " segment " << j;
            }
        }
    }
}

TEST_F (AmpPageTest, AutoShowsItsProgressOverFiveSecondsOfAudio)
{
    page->autoButton.setBounds (10, 10, 58, 20);
    ui_test::click (page->autoButton, { 29.0f, 10.0f });
    // Clicking AUTO starts a measurement, which the processor reports as state 1.
    EXPECT_EQ (processor->autoGainState.load(), 1);

    playSine (1.0, 0.3f);
    ticks (1);
    // Progress is the fraction of five seconds of audio heard: 93 blocks are about 0.99 s, or
    // about 0.198.
    EXPECT_NEAR (page->autoButton.progress, 0.2f, 0.01f);

    playSine (3.0, 0.3f);
    ticks (1);
    // 374 blocks in total are about 3.99 s, so the progress is about 0.8.
    EXPECT_NEAR (page->autoButton.progress, 0.8f, 0.01f);

    // 477 blocks are 244224 samples, about 5.09 s, which passes the five seconds.
    playSine (1.1, 0.3f); // the measurement ends: the bar goes away
    ticks (1);
    EXPECT_EQ (page->autoButton.progress, 0.0f);

    // The result is applied on the processor's timer, so it is called directly here to finish the
    // measurement.
    processor->timerCallback(); // and the result reaches the input gain
    EXPECT_EQ (processor->autoGainState.load(), 0);
    EXPECT_NE (get ("inGain"), 0.0f);
}

TEST_F (AmpPageTest, AutoClickedAgainRestartsTheMeasurement)
{
    page->autoButton.setBounds (10, 10, 58, 20);
    ui_test::click (page->autoButton, { 29.0f, 10.0f });
    playSine (2.0, 0.3f);
    ui_test::click (page->autoButton, { 29.0f, 10.0f });
    playSine (1.0, 0.3f);
    ticks (1);
    // Without the restart the bar would show three seconds (0.6). After the second click it counts
    // only the last second.
    EXPECT_NEAR (page->autoButton.progress, 0.2f, 0.01f);
}

TEST_F (AmpPageTest, Readouts)
{
    struct GainCase
    {
        float db;
        const char* text;
    };

    // Positive gains carry a plus sign; zero has none.
    for (const auto& c : { GainCase { 3.5f, "+3.5 dB" }, GainCase { -2.0f, "-2.0 dB" }, GainCase { 0.0f, "0.0 dB" },
                           GainCase { 24.0f, "+24.0 dB" } })
        EXPECT_EQ (AmpPage::inputGainText (c.db), c.text);

    struct LimiterCase
    {
        bool on;
        float reductionDb;
        const char* text;
        bool lit;
    };

    // A reduction of 0.1 dB still reads "0 dBFS" unlit, while 3.24 dB shows as "-3.2 dB" and lit.
    for (const auto& c : { LimiterCase { false, 0.0f, "OFF", false }, LimiterCase { true, 0.0f, "0 dBFS", false },
                           LimiterCase { true, 0.1f, "0 dBFS", false }, LimiterCase { true, 3.24f, "-3.2 dB", true } })
    {
        const auto readout = AmpPage::limiterReadout (c.on, c.reductionDb);
        EXPECT_EQ (readout.text, c.text);
        EXPECT_EQ (readout.lit, c.lit) << c.text;
    }
}

TEST_F (AmpPageTest, CompTagShowsTheGainReductionWhileTheCompressorWorks)
{
    set ("ampOn", 1.0f);
    set ("comp", 4.0f);
    const auto value = page->knobTagText (0);
    // With no gain reduction, the tag is the dial's own text for its value.
    EXPECT_EQ (value, page->dials[0].getTextFromValue (4.0));

    compressorReduction().store (4.3f);
    ticks (40);
    // Once the reduction has settled, the tag appends the reduction, rounded to one decimal and
    // shown as negative, after three spaces.
    EXPECT_EQ (page->knobTagText (0), value + "   GR -4.3 dB");
    EXPECT_EQ (page->knobTagText (1), page->dials[1].getTextFromValue (page->dials[1].getValue())); // only COMP
}

TEST_F (AmpPageTest, ControlsSitOnTheirSeatsAtEverySize)
{
    for (const auto width : { 1000, 1504, 3008 })
    {
        // The height keeps the design ratio 624 / 1504. For a width of 1000 that is 414.9, rounded
        // to 415.
        page->setBounds (0, 0, width, juce::roundToInt ((float) width * 624.0f / 1504.0f));
        const auto k = (float) width / 3548.0f;

        for (int i = 0; i < 8; ++i)
        {
            const auto seat = page->artworkToLocal (AmpPage::knobArtworkX (i), 986.0f);
            const auto bounds = page->dials[(size_t) i].getBounds().toFloat();
            EXPECT_NEAR (bounds.getCentreX(), seat.x, 1.0f) << width << " knob " << i;
            EXPECT_NEAR (bounds.getCentreY(), seat.y, 1.0f) << width << " knob " << i;
            // The knob width scales with k. At 1504 wide, 128 k ≈ 54.3 px.
            EXPECT_NEAR (bounds.getWidth(), 128.0f * k, 0.5f);
        }

        const auto jack = page->artworkToLocal (755.0f, 972.0f);
        // The jack's centre is stored relative to the jack component, so it is offset by the
        // jack's position before it is compared.
        EXPECT_NEAR (page->inputJack.getX() + page->inputJack.centre.x, jack.x, 1.0e-3f);
        EXPECT_NEAR (page->inputJack.getY() + page->inputJack.centre.y, jack.y, 1.0e-3f);
        EXPECT_FLOAT_EQ (page->inputJack.radius, 62.0f * k);

        const auto lamp = page->artworkToLocal (2711.0f, 975.0f);
        EXPECT_NEAR (page->voicingSwitch.getX() + page->voicingSwitch.lampCentres[1].x, lamp.x, 1.0e-3f);
        EXPECT_NEAR (page->voicingSwitch.getY() + page->voicingSwitch.lampCentres[1].y, lamp.y, 1.0e-3f);
        // Hit testing on the voicing switch agrees with the drawn lamp: a point on lamp 1's centre
        // selects index 1.
        EXPECT_EQ (page->voicingSwitch.indexAt (lamp - page->voicingSwitch.getPosition().toFloat()), 1);
    }
}

TEST_F (AmpPageTest, MeterClickClearsBothClipFlags)
{
    processor->inputClip.store (true);
    processor->outputClip.store (true);
    ticks (1);
    EXPECT_TRUE (page->outputMeter.clip);

    // A click on the output meter alone clears the input clip as well.
    ui_test::click (page->outputMeter, { 10.0f, 10.0f });
    EXPECT_FALSE (processor->inputClip.load());
    EXPECT_FALSE (processor->outputClip.load());
    ticks (1);
    EXPECT_FALSE (page->inputMeter.clip);
}

TEST_F (AmpPageTest, RepaintsStopOnceNothingMoves)
{
    set ("ampOn", 1.0f);
    ticks (100); // settled, silent
    // The counter is attached only after the page has settled, so the 100 ticks before it are not
    // counted.
    auto& repaints = RepaintCounter::attach (*page);
    ticks (8);
    EXPECT_EQ (repaints.count, 2); // only the bottom strip, every fourth tick

    processor->ampPeak.store (0.5f);
    ticks (1);
    // Any new peak makes the page repaint more than the idle strip.
    EXPECT_GE (repaints.count, 3);
}
