/*
 * Tests the footer strip built on the processor fixture: its layout at the 1600 × 112 design size
 * and at half scale, the gate lamp, the decaying output bar, the DI readout and lamps, and the
 * tuner switch that mutes the audio. The footer changes only when update() is called. Each test
 * therefore changes a parameter or the processor's meter fields and then advances the footer by an
 * explicit number of ticks.
 */
#include "engine/dsp/Decibels.h"
#include "ui/DonationAddress.h"
#include "ui/Theme.h"
#include "ui/pages/Footer.h"

#include "ProcessorFixture.h"
#include "WidgetTestSupport.h"

#include <cmath>

using tn::ui::Footer;

namespace
{
class FooterTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        footer = std::make_unique<Footer> (*processor);
        // This is the design size: the bounds in LayoutScalesWithTheHeight are given at this
        // 112-pixel height.
        footer->setSize (1600, 112);
    }

    // Destroys the footer before the fixture's own teardown, since the footer was constructed from
    // *processor.
    void TearDown() override { footer.reset(); }

    // Calls update() n times; each call is one tick of the footer's meters and lamps.
    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            footer->update();
    }

    // Keeps the shared font cache alive. It is declared before footer, so it is built first and
    // destroyed last.
    juce::SharedResourcePointer<tn::ui::Theme::FontCache> fonts;
    std::unique_ptr<Footer> footer;
};
} // namespace

TEST_F (FooterTest, LayoutScalesWithTheHeight)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> design[] = {
        { &footer->donateButton, { 12, 68, 100, 34 } },   { &footer->gateToggle, { 236, 14, 30, 30 } },
        { &footer->gateDial, { 150, 40, 62, 62 } },       { &footer->outputDial, { 380, 40, 62, 62 } },
        { &footer->tunerToggle, { 566, 14, 30, 30 } },    { &footer->tunerDisplay, { 560, 10, 480, 96 } },
        { &footer->expanderToggle, { 1462, 14, 30, 30 } }, { &footer->expanderDial, { 1390, 40, 62, 62 } },
    };
    for (const auto& [child, bounds] : design)
        EXPECT_EQ (child->getBounds(), bounds);

    // Halving the height halves every rectangle, rounded: gateDial {150, 40, 62, 62} becomes {75,
    // 20, 31, 31}.
    footer->setSize (800, 56);
    for (const auto& [child, bounds] : design)
        EXPECT_EQ (child->getBounds(), (bounds.toFloat() * 0.5f).toNearestInt());

    // The tuner's switch lies over the display and must take the clicks there.
    EXPECT_GT (footer->getIndexOfChildComponent (&footer->tunerToggle),
               footer->getIndexOfChildComponent (&footer->tunerDisplay));
    EXPECT_TRUE (footer->donateButton.getTitle().contains (tn::ui::donationAddress));
    EXPECT_EQ (footer->gateDial.getTooltip(), "GATE: threshold of the noise gate");
}

TEST_F (FooterTest, GateLampFollowsTheGateOnlyWhileItIsOn)
{
    set ("gateOn", 1.0f);
    processor->gateOpen = true;
    ticks (3);
    EXPECT_EQ (footer->gateStatusText(), "OPEN");
    // With the gate on and the processor reporting it open, three ticks light the lamp and set the
    // dial to its full amount of 1.
    EXPECT_FLOAT_EQ (footer->gateDial.amount, 1.0f);

    // Switching the gate off shows CLOSED and dims the dial to 0.35 at once, with no tick in
    // between.
    set ("gateOn", 0.0f);
    EXPECT_EQ (footer->gateStatusText(), "CLOSED");
    EXPECT_FLOAT_EQ (footer->gateDial.amount, 0.35f);

    set ("gateOn", 1.0f);
    processor->gateOpen = false;
    ticks (3);
    EXPECT_EQ (footer->gateStatusText(), "CLOSED");
}

TEST_F (FooterTest, OutputBarFallsAndIsGoneAtMinus48)
{
    processor->outputPeak = 1.0f;
    ticks (1);
    EXPECT_FLOAT_EQ (footer->outputBarFraction(), 1.0f);

    // The hold falls by 0.88 a tick: 0.88^43 is still above -48 dBFS, 0.88^44 below.
    processor->outputPeak = 0.0f;
    ticks (43);
    EXPECT_GT (footer->outputBarFraction(), 0.0f);
    ticks (1);
    EXPECT_LE (footer->outputBarFraction(), 0.0f);

    // A hold of exactly -48 dBFS maps to a bar of zero, within float rounding.
    footer->outputPeakHold = decibelsToGain (-48.0f);
    EXPECT_LE (footer->outputBarFraction(), 1.0e-6f);
}

TEST_F (FooterTest, ExpanderReadOutAndLamps)
{
    // The readout is linear in the percentage, from -18 dB at 0 to 0 dB at 100: 1 % gives -18 +
    // 0.18 = -17.82 dB.
    const std::pair<float, const char*> cases[] = { { 0.0f, "DI L / R  -18 DB" },
                                                    { 100.0f, "DI L / R  0 DB" },
                                                    { 1.0f, "DI L / R  -17.82 DB" } };
    for (const auto& [percent, text] : cases)
    {
        set ("expander", percent);
        EXPECT_EQ (footer->diReadoutText(), text);
    }

    processor->outputPeak = 0.5f;
    set ("expanderOn", 0.0f);
    ticks (1);
    EXPECT_GT (footer->outputLedLevel, 0.0f);
    EXPECT_FLOAT_EQ (footer->diGlow, 0.0f);

    set ("expanderOn", 1.0f);
    ticks (1);
    EXPECT_GT (footer->diGlow, 0.0f);
    EXPECT_FLOAT_EQ (footer->expanderDial.amount, 1.0f);
}

TEST_F (FooterTest, ClickingTheTunerDisplaySwitchesTheTunerAndMutesTheOutput)
{
    prepare();
    bypassChainUnits();
    int position = 0;
    // Runs 20 stereo blocks of 512 samples of a 41.2 Hz sine at 48 kHz and returns the peak of the
    // last block; position keeps the phase continuous from one call to the next.
    auto loud = [&]
    {
        float peak = 0.0f;
        for (int i = 0; i < 20; ++i, position += 512)
        {
            auto block = sine (2, 512, 0.5f, 41.2, 48000.0, position);
            run (block);
            peak = block.getMagnitude (0, 0, 512);
        }
        return peak;
    };
    ASSERT_GT (loud(), 0.1f);

    // (240, 48) is the centre of the 480 × 96 display.
    widget_test::click (footer->tunerDisplay, { 240.0f, 48.0f });
    EXPECT_TRUE (processor->tunerOn.load());
    EXPECT_TRUE (footer->tunerToggle.on);
    EXPECT_LT (loud(), 1.0e-4f);

    // The display shows the reading from the next tick on.
    footer->update();
    EXPECT_TRUE (footer->tunerDisplay.getState().active);
    EXPECT_TRUE (footer->tunerDisplay.getState().hasPitch);
    // The 41.2 Hz sine reads as E1.
    EXPECT_EQ (footer->tunerDisplay.getState().note, "E1");

    widget_test::click (footer->tunerDisplay, { 240.0f, 48.0f });
    EXPECT_FALSE (processor->tunerOn.load());
    EXPECT_FALSE (footer->tunerToggle.on);
    EXPECT_GT (loud(), 0.1f);

    // A tuner switched elsewhere is mirrored by the toggle on the next tick.
    processor->tunerOn = true;
    footer->update();
    EXPECT_TRUE (footer->tunerToggle.on);
}
