/*
 * Tests for tn::ui::Page: how artwork coordinates map to component pixels, how the cached
 * background follows size and display scale, what shows when the artwork cannot be decoded, which
 * children count as obstacles, and where value tags and unit panels are drawn. MarkedPage counts
 * its drawBackground calls and paints a red square at (10, 10). That lets tests tell a cache reuse
 * from a redraw and check that static drawing lands above the artwork. PageTest builds such pages
 * over the fixture's processor, with the dark studio artwork by default.
 */
#include "UiTestSupport.h"

#include "BinaryData.h"
#include "ui/pages/Page.h"

#include <gtest/gtest.h>

namespace
{
/** A page of the studio frame whose static drawing fills a marked square. */
class MarkedPage : public tn::ui::Page
{
public:
    // The mapping test reads the four floats as an artwork frame starting at y 0 with height 1248
    // and starting at x 0 with width 3008.
    MarkedPage (TharnokeProcessor& p, const void* data, int size) : Page (p, 0.0f, 1248.0f, 0.0f, 3008.0f, data, size)
    {
    }

    void drawBackground (juce::Graphics& g) override
    {
        // Counts each call, so the cache test can tell a rebuilt background from a reused one.
        ++backgroundDraws;
        g.setColour (juce::Colours::red);
        g.fillRect (10, 10, 20, 20);
    }

    int backgroundDraws = 0;
};

class PageTest : public ProcessorFixture
{
protected:
    ui_test::ThemeResources theme;

    // Returned by value, which relies on guaranteed copy elision because juce::Component cannot be
    // copied.
    MarkedPage studioFrame (const void* data = BinaryData::page_dark_jpg, int size = BinaryData::page_dark_jpgSize)
    {
        return MarkedPage (*processor, data, size);
    }
};

/** Paints a page at a display scale, as the window would. */
void paintAtScale (tn::ui::Page& page, float scale) { page.createComponentSnapshot (page.getLocalBounds(), true, scale); }
} // namespace

TEST_F (PageTest, ArtworkFramesMapOntoThePage)
{
    MarkedPage studio (*processor, nullptr, 0);
    studio.setSize (1504, 624);
    // A 3008 x 1248 frame on a 1504 x 624 page halves both axes, so the far artwork corner lands
    // on the page corner.
    EXPECT_EQ (studio.artworkToLocal (3008.0f, 1248.0f), juce::Point<float> (1504.0f, 624.0f));
    EXPECT_EQ (studio.artworkToLocal (0.0f, 0.0f), juce::Point<float> (0.0f, 0.0f));

    // This frame starts at artwork y 190 with height 1472, so y 190 maps to the top edge and 1662
    // (190 + 1472) maps to the bottom edge.
    tn::ui::Page amp (*processor, 190.0f, 1472.0f, 0.0f, 3548.0f, nullptr, 0);
    amp.setSize (1504, 624);
    EXPECT_EQ (amp.artworkToLocal (0.0f, 190.0f), juce::Point<float> (0.0f, 0.0f));
    const auto corner = amp.artworkToLocal (3548.0f, 1662.0f);
    // Compared as floats because 1504 / 3548 is not exact.
    EXPECT_FLOAT_EQ (corner.x, 1504.0f);
    EXPECT_FLOAT_EQ (corner.y, 624.0f);

    // Square artwork sizes stay square on a page of another aspect.
    studio.setSize (1504, 900);
    // The x scale is 0.5 and the y scale is 900 / 1248, about 0.72. The 100 x 100 box still comes
    // out 50 x 50, so one scale is used for both sides, and the box is centred on the mapped
    // point.
    const auto box = studio.artworkBoundsCentred (1000.0f, 600.0f, 100.0f, 100.0f);
    EXPECT_FLOAT_EQ (box.getWidth(), 50.0f);
    EXPECT_FLOAT_EQ (box.getHeight(), 50.0f);
    EXPECT_EQ (box.getCentre(), studio.artworkToLocal (1000.0f, 600.0f));

    // The corners are given far corner first and the whole page comes back, so the order of the
    // two corners does not matter.
    EXPECT_EQ (studio.artworkBoundsBetween (3008.0f, 1248.0f, 0.0f, 0.0f), studio.getLocalBounds().toFloat());

    // placeAtArtwork rounds the exact size and the exact corner separately.
    juce::Component c;
    studio.setSize (1000, 500);
    studio.placeAtArtwork (c, 1504.0f, 624.0f, 101.0f); // 101 x 1000 / 3008 = 33.58 pixels about (500, 250)
    // Centre (500, 250) minus half of 33.58 gives 483.2 and 233.2, which round to 483 and 233; the
    // size rounds to 34 on its own.
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (483, 233, 34, 34));
}

TEST_F (PageTest, CacheFollowsSizeAndDisplayScale)
{
    auto page = studioFrame();
    page.setSize (1504, 624);

    paintAtScale (page, 1.5f);
    // 1504 x 624 at scale 1.5 gives 2256 x 936 pixels.
    EXPECT_EQ (page.getCachedBackground().getBounds(), juce::Rectangle<int> (2256, 936));
    EXPECT_EQ (page.getCachedBackground().getFormat(), juce::Image::RGB);

    paintAtScale (page, 1.5f);
    EXPECT_EQ (page.backgroundDraws, 1); // reused while nothing changed

    paintAtScale (page, 1.0f);
    EXPECT_EQ (page.getCachedBackground().getBounds(), juce::Rectangle<int> (1504, 624));
    paintAtScale (page, 0.5f); // a scale below 1 counts as 1
    EXPECT_EQ (page.getCachedBackground().getBounds(), juce::Rectangle<int> (1504, 624));
    // The two draws are the first one at 1.5 and one at 1.0; the 0.5 paint reused the 1.0 image.
    EXPECT_EQ (page.backgroundDraws, 2);

    page.invalidateBackground();
    // Invalidating drops the image rather than redrawing it at once.
    EXPECT_FALSE (page.getCachedBackground().isValid());
    page.setSize (1000, 415);
    paintAtScale (page, 1.0f);
    EXPECT_EQ (page.getCachedBackground().getBounds(), juce::Rectangle<int> (1000, 415));

    // A zero-width page still gets a cache one pixel wide, and painting straight into a plain
    // image uses scale 1.
    page.setSize (0, 624);
    juce::Image target (juce::Image::RGB, 4, 4, true);
    juce::Graphics g (target);
    page.paint (g);
    EXPECT_EQ (page.getCachedBackground().getBounds(), juce::Rectangle<int> (1, 624));
}

TEST_F (PageTest, UndecodableArtworkLeavesBackgroundAndStaticDrawing)
{
    static const char junk[] = "not a picture";
    auto page = studioFrame (junk, (int) sizeof (junk));
    page.setSize (200, 100);
    const auto image = ui_test::render (page);
    // This pixel lies outside the red square, so it shows the theme background where the artwork
    // would be.
    EXPECT_EQ (image.getPixelAt (100, 60), tn::ui::Theme::background);
    EXPECT_EQ (image.getPixelAt (15, 15), juce::Colours::red);

    auto real = studioFrame();
    real.setSize (200, 100);
    EXPECT_EQ (ui_test::render (real).getPixelAt (15, 15), juce::Colours::red); // drawn above the artwork
}

TEST_F (PageTest, ObstaclesAreTheVisibleChildren)
{
    auto page = studioFrame();
    page.setSize (800, 400);
    juce::Component shown, hidden;
    shown.setBounds (10, 20, 30, 40);
    hidden.setBounds (100, 100, 10, 10);
    page.addAndMakeVisible (shown);
    page.addChildComponent (hidden);
    // Only the shown child counts; its bounds come back as floats in page coordinates.
    const auto obstacles = page.obstacleBounds();
    ASSERT_EQ (obstacles.size(), 1u);
    EXPECT_EQ (obstacles[0], juce::Rectangle<float> (10.0f, 20.0f, 30.0f, 40.0f));
}

namespace
{
/** Draws a value tag on a black page and reports the first and last columns it lit on its centre row. */
std::pair<int, int> tagColumns (tn::ui::Page& page, float anchorX, const juce::String& text)
{
    juce::Image image (juce::Image::RGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g (image);
        page.drawValueTag (g, text, { anchorX, 50.0f }, 24.0f);
    }
    // Both stay -1 when nothing on the row is lit. The ternary sets first on the first lit column
    // and moves last on every lit column.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, 50).getBrightness() > 0.02f)
            last = first < 0 ? (first = x) : x;
    return { first, last };
}
} // namespace

TEST_F (PageTest, ValueTagStaysInsideThePage)
{
    auto page = studioFrame();
    page.setSize (400, 100);

    // Anchored one pixel from the left edge, the tag is pushed right so its first lit column is 2.
    EXPECT_EQ (tagColumns (page, 1.0f, "-12.0 dB").first, 2);
    EXPECT_EQ (tagColumns (page, 400.0f, "-12.0 dB").second, 400 - 3); // box ends 2 pixels inside
    const auto middle = tagColumns (page, 200.0f, "1.00");
    // With room on both sides, the tag is centred on its anchor to within 1.5 pixels.
    EXPECT_NEAR ((middle.first + middle.second) / 2.0, 200.0, 1.5);
    // Sixty W characters are wider than the 400-pixel page, so the tag is pinned at the left
    // margin instead of centred.
    EXPECT_EQ (tagColumns (page, 200.0f, juce::String::repeatedString ("W", 60)).first, 2);
}

TEST_F (PageTest, UnitPanelShowsItsAccentBarOnlyWhenLit)
{
    auto page = studioFrame();
    page.setSize (1504, 624); // scale 1
    const juce::Rectangle<float> plate (100.0f, 100.0f, 600.0f, 300.0f);
    // Offsets inside the plate for the accent bar and the title. The lit bar must be bright and
    // the unlit one dark, and the title must be brighter when lit.
    const juce::Rectangle<int> bar (100 + 24, 100 + 61, 60, 3);
    const juce::Rectangle<int> title (100 + 58, 100 + 16, 200, 40);

    const auto draw = [&] (bool lit)
    {
        juce::Image image (juce::Image::RGB, 1504, 624, true);
        juce::Graphics g (image);
        page.drawUnitPanel (g, plate, "POST-CAB EQ", "UNIT TN-E6", lit);
        return image;
    };

    const auto lit = draw (true), unlit = draw (false);
    EXPECT_GT (ui_test::meanBrightness (lit, bar), 200.0f);
    EXPECT_LT (ui_test::meanBrightness (unlit, bar), 60.0f);
    EXPECT_GT (ui_test::meanBrightness (lit, title), ui_test::meanBrightness (unlit, title));
}
