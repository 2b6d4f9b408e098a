/*
 * Tests the help overlay on its own, with no processor: a centred panel whose geometry scales with
 * the window, a scrolling manual of ten sections, and the ways of closing it. The fixture counts
 * calls to onClose, so each test checks how many closes an input caused.
 */
#include "ui/DonationAddress.h"
#include "ui/Theme.h"
#include "ui/pages/HelpOverlay.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using tn::ui::HelpOverlay;

namespace
{
struct OverlayFixture : ::testing::Test
{
    OverlayFixture()
    {
        overlay.onClose = [this] { ++closes; };
    }

    juce::SharedResourcePointer<tn::ui::Theme::FontCache> fonts;
    HelpOverlay overlay;
    int closes = 0;
};
} // namespace

TEST_F (OverlayFixture, GeometryScalesWithTheWindow)
{
    overlay.setSize (1600, 800);
    // At 1600 × 800 the panel is 1024 wide and centred, with 288 on each side; it is inset 56 from
    // top and bottom, so its height is 800 - 2 × 56 = 688.
    EXPECT_EQ (overlay.getPanelBounds(), juce::Rectangle<float> (288.0f, 56.0f, 1024.0f, 688.0f));
    // The close box sits 14 below the panel's top and 54 in from its right edge: 1312 - 54 = 1258.
    EXPECT_EQ (overlay.closeButton.getBounds(), juce::Rectangle<int> (1258, 70, 40, 40));
    // The viewport is inset 46 from each side of the panel, which gives a width of 932; it runs
    // from 86 below the panel's top to 30 above its bottom.
    EXPECT_EQ (overlay.viewport.getBounds(), juce::Rectangle<int> (334, 142, 932, 572));
    // Text is laid out 14 narrower than the viewport: 932 - 14 = 918.
    EXPECT_FLOAT_EQ (overlay.getTextWidth(), 918.0f);
    EXPECT_EQ (overlay.content->getWidth(), 918);
    ASSERT_EQ (overlay.content->layouts.size(), 10u);
    ASSERT_EQ (overlay.content->offsets.size(), 10u);
    EXPECT_FLOAT_EQ (overlay.content->offsets[0], 0.0f);
    const auto normalHeight = overlay.content->getHeight();
    EXPECT_GT (normalHeight, overlay.viewport.getHeight()); // the manual scrolls

    overlay.setSize (3200, 1600);
    EXPECT_EQ (overlay.getPanelBounds(), juce::Rectangle<float> (576.0f, 112.0f, 2048.0f, 1376.0f));
    EXPECT_EQ (overlay.closeButton.getBounds(), juce::Rectangle<int> (2516, 140, 80, 80));
    EXPECT_EQ (overlay.viewport.getBounds(), juce::Rectangle<int> (668, 284, 1864, 1144));
    EXPECT_FLOAT_EQ (overlay.getTextWidth(), 1850.0f);

    // Too low for any text: the viewport closes to nothing, the content keeps its full height.
    overlay.setSize (1600, 60);
    EXPECT_EQ (overlay.viewport.getHeight(), 0);
    EXPECT_EQ (overlay.content->getHeight(), normalHeight);
}

TEST_F (OverlayFixture, EscapeAloneCloses)
{
    const auto escape = [] (juce::ModifierKeys mods) { return juce::KeyPress (juce::KeyPress::escapeKey, mods, 0); };

    // Escape with any modifier, or any other key, is not consumed and does not close the overlay.
    EXPECT_FALSE (overlay.keyPressed (escape (juce::ModifierKeys::ctrlModifier)));
    EXPECT_FALSE (overlay.keyPressed (escape (juce::ModifierKeys::shiftModifier)));
    EXPECT_FALSE (overlay.keyPressed (escape (juce::ModifierKeys::altModifier)));
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress ('q')));
    EXPECT_EQ (closes, 0);

    EXPECT_TRUE (overlay.keyPressed (escape ({})));
    EXPECT_EQ (closes, 1);

    overlay.onClose = nullptr;
    // Without an onClose handler, even a plain Escape is left unhandled.
    EXPECT_FALSE (overlay.keyPressed (escape ({})));
}

TEST_F (OverlayFixture, BackdropAndCloseBoxCloseThePanelDoesNot)
{
    overlay.setSize (1600, 800);

    overlay.mouseUp (widget_test::event (overlay, { 300.0f, 70.0f })); // the panel's margin
    // The panel ends at (1312, 744), so (1311, 743) is its last pixel inside the bottom-right
    // corner and does not close the overlay.
    overlay.mouseUp (widget_test::event (overlay, { 1311.0f, 743.0f }));
    EXPECT_EQ (closes, 0);

    overlay.mouseUp (widget_test::event (overlay, { 1312.0f, 400.0f })); // just right of the panel
    EXPECT_EQ (closes, 1);
    overlay.mouseUp (widget_test::event (overlay, { 100.0f, 20.0f }));
    EXPECT_EQ (closes, 2);

    widget_test::click (overlay.closeButton, { 20.0f, 20.0f });
    EXPECT_EQ (closes, 3);
}

TEST_F (OverlayFixture, CloseBoxBrightensUnderTheMouseAndSupportQuotesTheDonationPage)
{
    overlay.setSize (1600, 800);
    auto& button = overlay.closeButton;
    const juce::Point<float> stroke (20.0f, 20.0f); // the X's crossing point
    // The brightness at the X's crossing is compared on fresh paints of the button, before and
    // after the mouse enters.
    const auto before = widget_test::brightness (widget_test::paintOver (button), stroke);
    button.mouseEnter (widget_test::event (button, stroke));
    EXPECT_GT (widget_test::brightness (widget_test::paintOver (button), stroke), before);

    const auto& sections = HelpOverlay::sections();
    ASSERT_EQ (sections.size(), 10u);
    EXPECT_EQ (sections.back().title, "Support");
    EXPECT_TRUE (sections.back().text.contains (tn::ui::donationAddress));
    EXPECT_TRUE (sections.back().text.endsWith (". Thank you!"));
}
