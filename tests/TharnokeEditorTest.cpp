/*
 * Exercises the plugin editor through ui_test::EditorFixture. Each test opens the editor over a
 * fixture-owned processor, drives its timer with tick(), and checks layout, page choice, banners,
 * colour easing, the manual overlay and the grain animation against processor fields and rendered
 * images. State flows both ways: the editor reads uiWidth, currentPage, onsetCounter and the
 * accent colours from the processor and writes some of them back, so processor fields that
 * construction must see are set before open(). The last test runs processBlock on its own thread
 * while the editor ticks, and counts heap allocations inside each block.
 */
#include "UiTestSupport.h"

#include "tests/AllocationCounter.h"
#include "ui/pages/HelpOverlay.h"
#include "ui/pages/Page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using EditorTest = ui_test::EditorFixture;

/** Pixels in the area that are clearly the alert red of the banner. */
int alertPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Clipping first keeps every getPixelAt call inside the image when the box passed in overhangs
    // the render.
    area = area.getIntersection (image.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // A pixel counts only when red is above 150 and green and blue are both below 80:
            // (200, 40, 40) counts, while (200, 120, 40) or any grey does not.
            n += p.getRed() > 150 && p.getGreen() < 80 && p.getBlue() < 80 ? 1 : 0;
        }
    return n;
}
} // namespace

TEST_F (EditorTest, WindowSizeComesFromTheStoredWidth)
{
    // Stored 0 and -5 fall back to 1600, 999 is raised to 1000, 4000 is capped at 3200, and 2000
    // is kept; the height is always half the width.
    struct Case { int stored; int width; };
    for (const auto c : { Case { 0, 1600 }, Case { -5, 1600 }, Case { 999, 1000 }, Case { 2000, 2000 },
                          Case { 4000, 3200 } })
    {
        processor->uiWidth = c.stored;
        auto& editor = open();
        EXPECT_EQ (editor.getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor.getHeight(), c.width / 2) << c.stored;
        // Construction leaves the clamped width unstored; only a resize writes it, as the next
        // test shows.
        EXPECT_EQ (processor->uiWidth, c.stored) << "construction never writes the width back";
    }
}

TEST_F (EditorTest, CanvasIsScaledAndCentredAndItsWidthStored)
{
    auto& editor = open();
    // The canvas keeps a 2:1 shape, so 800 px of height limits it to 1600 wide at scale 1.0 and
    // leaves (1700 - 1600) / 2 = 50 px of margin on each side.
    editor.setSize (1700, 800);
    EXPECT_FLOAT_EQ (editor.getScale(), 1.0f);
    EXPECT_EQ (editor.getCanvas(), juce::Rectangle<int> (50, 0, 1600, 800));
    EXPECT_EQ (processor->uiWidth, 1600);
    // At scale 1 the header is 64 high, the footer 112 and the rail 96 wide, so the page gets 800
    // - 64 - 112 = 624 rows starting at x = 50 + 96 = 146 with width 1600 - 96 = 1504; the
    // atmosphere spans the band between the bars and the grain covers the whole editor, margins
    // included.
    EXPECT_EQ (editor.getHeader().getBounds(), juce::Rectangle<int> (50, 0, 1600, 64));
    EXPECT_EQ (editor.getTabRail().getBounds(), juce::Rectangle<int> (50, 64, 96, 624));
    EXPECT_EQ (editor.getPage (2).getBounds(), juce::Rectangle<int> (146, 64, 1504, 624));
    EXPECT_EQ (editor.getFooter().getBounds(), juce::Rectangle<int> (50, 688, 1600, 112));
    EXPECT_EQ (editor.getAtmosphere().getBounds(), juce::Rectangle<int> (50, 64, 1600, 624));
    EXPECT_EQ (editor.getGrainOverlay().getBounds(), juce::Rectangle<int> (0, 0, 1700, 800));

    // The margins show the background colour.
    const auto image = ui_test::render (editor);
    EXPECT_EQ (image.getPixelAt (20, 400).getRed(), tn::ui::Theme::background.getRed());

    editor.setSize (3200, 1600);
    // At 3200 x 1600 the canvas fills the editor and every bar doubles: the footer is 224 high and
    // starts at 1600 - 224 = 1376.
    EXPECT_EQ (editor.getFooter().getBounds(), juce::Rectangle<int> (0, 1376, 3200, 224));
    EXPECT_EQ (processor->uiWidth, 3200);

    // An odd size: the bars still meet the canvas edges exactly.
    editor.setSize (1333, 667);
    // 1333 x 667 gives a fractional scale, so rounded bar sizes must still add up to the canvas
    // edges with no gap.
    const auto canvas = editor.getCanvas();
    EXPECT_EQ (editor.getFooter().getBottom(), canvas.getBottom());
    EXPECT_EQ (editor.getHeader().getY(), canvas.getY());
}

TEST_F (EditorTest, StoredPageIsClampedAndWrittenBack)
{
    // 7 clamps to 3, the last of four pages, and -2 clamps to 0; the clamped value must reach the
    // processor, the rail and page visibility alike.
    for (const auto [stored, shown] : { std::pair { 7, 3 }, { -2, 0 }, { 2, 2 } })
    {
        processor->currentPage = stored;
        auto& editor = open();
        EXPECT_EQ (editor.getCurrentPage(), shown);
        EXPECT_EQ (processor->currentPage, shown);
        EXPECT_EQ (editor.getTabRail().selected, shown);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (editor.getPage (i).isVisible(), i == shown) << stored;
    }

    auto& editor = open();
    // A click at the tab centre goes through the rail's own mouse handling, which must update the
    // editor and the processor together.
    ui_test::click (editor.getTabRail(), editor.getTabRail().getTabBounds (1).getCentre());
    EXPECT_EQ (editor.getCurrentPage(), 1);
    EXPECT_EQ (processor->currentPage, 1);
    EXPECT_TRUE (editor.getPage (1).isVisible());
    EXPECT_FALSE (editor.getPage (2).isVisible());
}

TEST_F (EditorTest, BannerAndGlobalBypassDimming)
{
    processor->currentPage = 1;
    auto& editor = open();
    // One tick first, so the editor has polled the parameters that decide the banner before
    // anything is rendered.
    tick();
    const auto page = editor.getPage (1).getBounds();
    // The banner is searched for in a 420 x 46 box at the page centre; dimming is measured in a
    // 100 px strip starting 20 px below the page top.
    const auto box = juce::Rectangle<int> (420, 46).withCentre (page.getCentre());
    const auto below = page.withTrimmedTop (20).withHeight (100);

    const auto clean = ui_test::render (editor);
    EXPECT_EQ (alertPixels (clean, box), 0);

    set ("studioBypass", 1.0f);
    tick();
    const auto bannered = ui_test::render (editor);
    EXPECT_GT (alertPixels (bannered, box), 100);
    EXPECT_LT (ui_test::meanBrightness (bannered, below), ui_test::meanBrightness (clean, below));

    // The amp page never gets a banner.
    set ("ampOn", 0.0f);
    editor.showPage (0);
    tick();
    EXPECT_EQ (alertPixels (ui_test::render (editor), box), 0);

    // Global bypass: no banner, everything below the header dimmed.
    editor.showPage (1);
    set ("bypass", 1.0f);
    tick();
    ASSERT_TRUE (editor.getHeader().bypassed);
    const auto dimmed = ui_test::render (editor);
    EXPECT_EQ (alertPixels (dimmed, box), 0);
    const auto footer = editor.getFooter().getBounds().reduced (200, 20);
    // Global bypass has to darken the footer to below 75 % of its clean brightness.
    EXPECT_LT (ui_test::meanBrightness (dimmed, footer), 0.75f * ui_test::meanBrightness (clean, footer));

    // The manual hides both.
    editor.showHelp (true);
    set ("bypass", 0.0f);
    tick();
    EXPECT_EQ (alertPixels (ui_test::render (editor), box), 0);
}

TEST_F (EditorTest, FirstTickNeverFlashesLaterCountChangesDo)
{
    // A non-zero counter before the first tick must not flash: the first tick only records it as
    // the baseline.
    processor->onsetCounter = 12;
    auto& editor = open();
    tick();
    EXPECT_EQ (editor.getAtmosphere().flash, 0.0f);
    tick();
    EXPECT_EQ (editor.getAtmosphere().flash, 0.0f);

    processor->onsetCounter = 15; // several notes between two ticks are one onset
    tick();
    EXPECT_GT (editor.getAtmosphere().flash, 0.5f);

    // With the tuner on the atmosphere stays quiet.
    processor->tunerOn = true;
    const auto before = editor.getAtmosphere().flash;
    processor->onsetCounter = 16;
    tick();
    EXPECT_LT (editor.getAtmosphere().flash, before);
}

TEST_F (EditorTest, AccentEasesAQuarterPerTickAndSnaps)
{
    auto& editor = open();
    const auto target = tn::ui::Theme::accentByVoicing[0];
    // Starting from black gives the easing its widest distance, so each quarter step is large
    // enough to see.
    processor->accentColour = juce::Colours::black;
    processor->highlightColour = juce::Colours::black;
    auto& rail = editor.getTabRail();
    // A 3 x 20 strip at the left edge of tab 0, vertically centred, moved into editor coordinates
    // by adding the rail's position.
    const auto bar = (rail.getTabBounds (0).withWidth (3.0f).withSizeKeepingCentre (3.0f, 20.0f).toNearestInt()
                      + rail.getPosition());
    const auto blackBar = ui_test::meanBrightness (ui_test::render (editor), bar); // fills every cached image

    tick();
    // The first tick moves each channel a quarter of the way: a channel going from 0 to a target
    // of 200 lands on 50.
    EXPECT_EQ (processor->accentColour, juce::Colours::black.interpolatedWith (target, 0.25f));
    // Theme::accent is a shared value that must track the processor's colour after every tick.
    EXPECT_EQ (tn::ui::Theme::accent, processor->accentColour);
    EXPECT_FALSE (editor.getPage (0).getCachedBackground().isValid()); // pages redraw with the new colour

    auto ticks = 1;
    // Only steps that do not land on the target are checked as quarter steps, because the last
    // step snaps; 100 ticks bound the loop if the colour never arrives.
    while (processor->accentColour != target && ticks < 100)
    {
        const auto before = processor->accentColour;
        tick();
        ++ticks;
        if (processor->accentColour != target)
            EXPECT_EQ (processor->accentColour, before.interpolatedWith (target, 0.25f));
    }
    EXPECT_EQ (processor->accentColour, target);
    EXPECT_LT (ticks, 40);
    // The highlight eases to the same voicing's highlight along with the accent.
    EXPECT_EQ (processor->highlightColour, tn::ui::Theme::highlightByVoicing[0]);

    // Components kept as images redraw with the new colour: the rail's selection bar is lit now.
    EXPECT_GT (ui_test::meanBrightness (ui_test::render (editor), bar), blackBar + 60.0f);
}

TEST_F (EditorTest, ManualIsReusedAndStaysUnderTheGrain)
{
    auto& editor = open();
    editor.showHelp (true);
    auto* manual = editor.getHelpOverlay();
    ASSERT_NE (manual, nullptr);
    EXPECT_TRUE (manual->isVisible());
    EXPECT_EQ (manual->getBounds(), editor.getLocalBounds());
    // A higher child index paints later, so the grain is drawn on top of the manual.
    EXPECT_GT (editor.getIndexOfChildComponent (&editor.getGrainOverlay()), editor.getIndexOfChildComponent (manual));

    // keyPressed returning true shows the overlay consumed Escape and hid itself.
    EXPECT_TRUE (manual->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (manual->isVisible());

    editor.showHelp (true);
    // The same pointer shows that a second showHelp reuses the overlay instead of building a new
    // one.
    EXPECT_EQ (editor.getHelpOverlay(), manual);
    EXPECT_TRUE (manual->isVisible());
    editor.showHelp (false);
    EXPECT_FALSE (manual->isVisible());
}

TEST_F (EditorTest, GrainMovesEveryThirdTickAndObstaclesFollowThePage)
{
    auto& editor = open();
    auto& grain = editor.getGrainOverlay();
    // Two ticks leave texture 0 and the third moves it to 1, so the grain changes every third
    // tick.
    tick (2);
    EXPECT_EQ (grain.textureIndex, 0);
    tick();
    EXPECT_EQ (grain.textureIndex, 1);
    // The offsets must come from juce::Random seeded with 7, Y drawn before X, each in 0..255.
    juce::Random expected (7);
    EXPECT_EQ (grain.offsetY, expected.nextInt (256));
    EXPECT_EQ (grain.offsetX, expected.nextInt (256));

    // The obstacles are the shown page's visible children plus the rail, in atmosphere coordinates.
    for (int page = 0; page < 4; ++page)
    {
        editor.showPage (page);
        const auto& obstacles = editor.getAtmosphere().obstacles;
        ASSERT_FALSE (obstacles.empty());
        // The rail's obstacle is last and sits at the atmosphere origin at 96 x 624, because rail
        // and atmosphere share the top-left corner (50, 64).
        EXPECT_EQ (obstacles.back(), juce::Rectangle<float> (0.0f, 0.0f, 96.0f, 624.0f));
        // One obstacle for each of the page's obstacleBounds plus one for the rail.
        EXPECT_EQ (obstacles.size(), editor.getPage (page).obstacleBounds().size() + 1);
    }
}

TEST_F (EditorTest, AudioThreadDoesNotAllocateWhileTheEditorTicks)
{
    auto& editor = open();
    std::atomic<bool> running { true };
    std::atomic<std::size_t> allocations { 0 };
    std::atomic<int> blocks { 0 };
    EditorDriver& feed = *driver;

    std::thread audio ([&]
    {
        while (running)
        {
            // fillBlock runs outside the counting scope, so only allocations made by processBlock
            // are counted.
            feed.fillBlock();
            AllocationCounter::Scope scope;
            processor->processBlock (feed.buffer, feed.midi);
            allocations += scope.count();
            ++blocks;
        }
    });

    for (int page = 0; page < 4; ++page)
    {
        editor.showPage (page);
        // Fifteen ticks and a full snapshot per page keep timer and paint code running alongside
        // the audio thread.
        for (int t = 0; t < 15; ++t)
        {
            tick();
            editor.createComponentSnapshot (editor.getLocalBounds());
        }
    }
    // Waiting for at least 200 blocks makes the count cover a fixed amount of audio work even when
    // the UI loop ends early.
    while (blocks < 200)
        std::this_thread::yield();
    running = false;
    audio.join();

    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_GE (blocks.load(), 200);
}
