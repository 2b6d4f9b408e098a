/*
 * Checks the click rule that the panel, art and mini buttons share, and how art and mini buttons
 * paint and drive their parameters. The widget fixture's press, click, event and paint helpers
 * deliver the input, and its processor backs the mini buttons that take a parameter. Painted
 * output is compared pixel by pixel or by brightness at chosen points.
 */
#include "WidgetTestSupport.h"

#include "ui/ArtButton.h"
#include "ui/MiniButton.h"
#include "ui/PanelButton.h"
#include "ui/Theme.h"

using namespace widget_test;
using tn::ui::MiniButton;
namespace id = tn::ParamId;

namespace
{
using ButtonsTest = WidgetFixture;

// Compares only over a's width and height, so b must be at least that large.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (ButtonsTest, EveryButtonClicksOnReleaseInsideOnly)
{
    tn::ui::PanelButton panel ("SAVE");
    tn::ui::ArtButton art;
    MiniButton mini (MiniButton::push, nullptr, "AUTO");
    // Each pair holds a button and a pointer to its onClick, so one loop can install a counter in
    // any kind of button.
    const std::vector<std::pair<juce::Component*, std::function<void()>*>> buttons {
        { &panel, &panel.onClick }, { &art, &art.onClick }, { &mini, &mini.onClick }
    };

    for (const auto& [button, onClick] : buttons)
    {
        button->setBounds (0, 0, 60, 20);
        int clicks = 0;
        *onClick = [&] { ++clicks; };

        press (*button, { 30, 10 });
        EXPECT_EQ (clicks, 0) << "never on press";
        // Each release point lies just outside the 60 by 20 bounds: the right edge x = 60 is
        // exclusive, and the others lie left, below and above.
        for (const auto releasedAt : { juce::Point<float> (60, 10), { -0.5f, 10 }, { 30, 20 }, { 30, -1 } })
            button->mouseUp (event (*button, releasedAt, {}, { 30, 10 }));
        EXPECT_EQ (clicks, 0) << "released outside";
        // A release at 59.5, 19.5 is still inside the bounds, so it clicks.
        click (*button, { 59.5f, 19.5f }, { 0, 0 });
        EXPECT_EQ (clicks, 1);
    }
}

TEST_F (ButtonsTest, ArtButtonHandsItsPainterTheBoundsAndHoverAndDrawsNothingWithoutOne)
{
    tn::ui::ArtButton art;
    art.setBounds (10, 10, 40, 30);
    const auto blank = paintOver (art, juce::Colours::transparentBlack);
    // Without a painter, the button leaves a transparent image unchanged.
    EXPECT_TRUE (sameImages (blank, juce::Image (juce::Image::ARGB, 40, 30, true)));

    juce::Rectangle<float> seen;
    bool seenHover = false;
    art.painter = [&] (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered)
    {
        seen = bounds;
        seenHover = hovered;
    };
    art.mouseEnter (event (art, { 5, 5 }));
    paintOver (art);
    // The painter receives local bounds starting at 0, 0, not the position within the parent.
    EXPECT_EQ (seen, juce::Rectangle<float> (0, 0, 40, 30));
    EXPECT_TRUE (seenHover);
}

TEST_F (ButtonsTest, PushMiniButtonShowsListenWithAProgressBar)
{
    MiniButton a (MiniButton::push, nullptr, "AUTO");
    MiniButton b (MiniButton::push, nullptr, "OTHER");
    for (auto* button : { &a, &b })
        button->setBounds (0, 0, 82, 22);

    // While measuring, the label gives way to "LISTEN": two labels paint alike.
    a.progress = b.progress = 0.5f;
    const auto measuring = paintOver (a);
    EXPECT_TRUE (sameImages (measuring, paintOver (b)));
    a.progress = b.progress = 0.0f;
    const auto idle = paintOver (a);
    EXPECT_FALSE (sameImages (idle, paintOver (b)));

    // The bar fills the left half; the glow and fill are symmetric, so only the bar tells the halves apart.
    const juce::Point<float> leftEdge (6, 4), rightEdge (76, 4);
    // At a progress of 0.5 only the left probe lies under the bar, so it is clearly brighter than
    // the right probe.
    EXPECT_GT (brightness (measuring, leftEdge), brightness (measuring, rightEdge) + 20);
    EXPECT_NEAR (brightness (idle, leftEdge), brightness (idle, rightEdge), 2);
    EXPECT_GT (brightness (measuring, rightEdge), brightness (idle, rightEdge) + 10) << "lit while measuring";
    EXPECT_GT (brightness (measuring, { 1, 11 }), brightness (idle, { 1, 11 }) + 60) << "lit outline";
}

TEST_F (ButtonsTest, ToggleMiniButtonSendsTheOppositeThenCallsOnClick)
{
    set (id::limitOn, 0.0f);
    MiniButton limit (MiniButton::toggle, &parameter (*processor, id::limitOn), "LIMIT");
    limit.setBounds (0, 0, 60, 20);
    std::vector<float> seenByClick;
    limit.onClick = [&] { seenByClick.push_back (get (id::limitOn)); };
    EXPECT_FALSE (limit.on);

    click (limit, { 30, 10 });
    EXPECT_TRUE (limit.on);
    click (limit, { 30, 10 });
    EXPECT_FALSE (limit.on);
    // Each click sends the opposite of the current value before onClick runs, so onClick reads the
    // new value.
    EXPECT_EQ (seenByClick, (std::vector<float> { 1.0f, 0.0f })) << "the parameter is sent before onClick";

    set (id::limitOn, 1.0f);
    EXPECT_TRUE (limit.on) << "follows a preset";
}

TEST_F (ButtonsTest, LockGlyphIsClosedWhenOnAndLiftedWhenOff)
{
    MiniButton lock (MiniButton::lock, &parameter (*processor, id::inLock), {});
    lock.setBounds (0, 0, 20, 22);
    // With a black accent only the glyph is drawn, so brightness at the probes comes from the
    // glyph alone.
    ScopedColour accent (tn::ui::Theme::accent, juce::Colours::black); // no glow, just the glyph

    // G = 20, glyph centred on x = 10: the body spans y 11.8..20.2; a closed shackle's stroke tops out at y 3.4, an
    // open one's at y 0.6, and the open right leg (x 12.9..14.7) stops at y 10.1, clear of the body. Pixel (x, y)
    // covers x..x+1, y..y+1.
    const juce::Point<float> openTop (10, 1), rightLegLow (13, 10), body (7, 17);
    struct Case
    {
        bool on;
        bool openTopLit, rightLegLit;
    };
    for (const auto& c : { Case { true, false, true }, Case { false, true, false } })
    {
        set (id::inLock, c.on ? 1.0f : 0.0f);
        ASSERT_EQ (lock.on, c.on);
        const auto image = paintOver (lock);
        EXPECT_GT (brightness (image, body), 60) << c.on;
        EXPECT_EQ (brightness (image, openTop) > 40, c.openTopLit) << c.on;
        EXPECT_EQ (brightness (image, rightLegLow) > 40, c.rightLegLit) << c.on;
    }

    // The last case left the lock off, so one click turns it on.
    click (lock, { 10, 11 });
    EXPECT_EQ (get (id::inLock), 1.0f);
}
