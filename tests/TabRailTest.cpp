/*
 * Tests for TabRail, the column of page tabs. They cover cell layout and hit-testing, right-clicks
 * that toggle a section's parameter in one gesture without changing page, left-clicks that select
 * by release position, hover tracking, and how a bypassed section is drawn. GestureCounter watches
 * one parameter for exactly its own lifetime. The fixture records every onTabSelected index in
 * selections.
 */
#include "UiTestSupport.h"

#include "ui/pages/TabRail.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the change gestures of one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registering in the constructor and removing in the destructor lets a counter scoped to one
    // loop iteration count only that iteration.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

class TabRailTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        rail = std::make_unique<tn::ui::TabRail> (*processor);
        // With this size, tab n spans y 76 + 118n to 194 + 118n: tab 3 starts at 430 and ends at
        // 548.
        rail->setSize (96, 624); // u = 1: cells of 118 from y 76
        rail->onTabSelected = [this] (int i) { selections.push_back (i); };
    }

    juce::Point<float> centreOf (int tab) const { return rail->getTabBounds (tab).getCentre(); }

    ui_test::ThemeResources theme;
    std::unique_ptr<tn::ui::TabRail> rail;
    std::vector<int> selections;
};
} // namespace

TEST_F (TabRailTest, CellsAreStackedAndCentred)
{
    EXPECT_EQ (rail->getTabBounds (0), juce::Rectangle<float> (0.0f, 76.0f, 96.0f, 118.0f));
    EXPECT_EQ (rail->getTabBounds (3), juce::Rectangle<float> (0.0f, 430.0f, 96.0f, 118.0f));
    // Boundaries are half-open: y 75.9 is above cell 0, y 548 is the bottom of tab 3, and x 96 is
    // the right edge.
    EXPECT_EQ (rail->tabAt ({ 10.0f, 75.9f }), -1);
    EXPECT_EQ (rail->tabAt ({ 10.0f, 76.0f }), 0);
    EXPECT_EQ (rail->tabAt ({ 10.0f, 194.0f }), 1);
    EXPECT_EQ (rail->tabAt ({ 10.0f, 548.0f }), -1);
    EXPECT_EQ (rail->tabAt ({ 96.0f, 100.0f }), -1);

    // Indices outside the four tabs still name a page, as -1 and 9 show.
    EXPECT_EQ (tn::ui::TabRail::pageName (-1), "AMP");
    EXPECT_EQ (tn::ui::TabRail::pageName (1), "STUDIO");
    EXPECT_EQ (tn::ui::TabRail::pageName (9), "EQ");
    EXPECT_EQ (tn::ui::TabRail::sectionParameterId (7), "eqOn");
}

TEST_F (TabRailTest, RightClickTogglesTheSectionInOneGestureWithoutChangingPage)
{
    struct Case { int tab; const char* id; float offValue; };
    // studioBypass is inverted: its off value is 1, while the other sections switch off at 0.
    for (const auto c : { Case { 0, "ampOn", 0.0f }, Case { 1, "studioBypass", 1.0f }, Case { 2, "cabOn", 0.0f },
                          Case { 3, "eqOn", 0.0f } })
    {
        auto& parameter = *processor->parameters.getParameter (c.id);
        GestureCounter counter (parameter);
        EXPECT_FALSE (rail->isSectionBypassed (c.tab)) << c.id;

        ui_test::click (*rail, centreOf (c.tab), true);
        EXPECT_EQ (get (c.id), c.offValue) << c.id;
        EXPECT_TRUE (rail->isSectionBypassed (c.tab)) << c.id;
        EXPECT_EQ (counter.begins, 1) << c.id;
        EXPECT_EQ (counter.ends, 1) << c.id;

        // A second right-click restores the on value.
        ui_test::click (*rail, centreOf (c.tab), true);
        EXPECT_EQ (get (c.id), 1.0f - c.offValue) << c.id;
        EXPECT_FALSE (rail->isSectionBypassed (c.tab)) << c.id;
    }
    // No right-click selected a page, so the rail is still on tab 0.
    EXPECT_TRUE (selections.empty());
    EXPECT_EQ (rail->selected, 0);

    // Outside the cells a right click toggles nothing.
    GestureCounter counter (*processor->parameters.getParameter ("eqOn"));
    // y 600 lies below the last cell, which ends at 548.
    ui_test::click (*rail, { 48.0f, 600.0f }, true);
    // begins + changes covers both a gesture and a bare value change.
    EXPECT_EQ (counter.begins + counter.changes, 0);
}

TEST_F (TabRailTest, LeftClicksSelectByReleasePosition)
{
    // Clicking the tab that is already selected reports nothing.
    ui_test::click (*rail, centreOf (0));
    EXPECT_TRUE (selections.empty()); // already selected

    // The press is on tab 0, but the release on tab 2 decides.
    ui_test::click (*rail, centreOf (0), centreOf (2));
    EXPECT_EQ (selections, std::vector<int> { 2 });
    EXPECT_EQ (rail->selected, 2);

    // Releases above the cells (y 10) and below them (y 600) select nothing.
    ui_test::click (*rail, centreOf (1), { 48.0f, 10.0f }); // released above the first cell
    ui_test::click (*rail, { 48.0f, 600.0f });
    EXPECT_EQ (selections, std::vector<int> { 2 });
}

TEST_F (TabRailTest, HoverFollowsTheMouseAndLeavesWithIt)
{
    rail->mouseMove (ui_test::mouseEvent (*rail, centreOf (3)));
    EXPECT_EQ (rail->hovered, 3);
    rail->mouseExit (ui_test::mouseEvent (*rail, { 200.0f, 10.0f }));
    EXPECT_EQ (rail->hovered, -1);
}

TEST_F (TabRailTest, BypassedTabShowsItsTagAndDims)
{
    // The tag area is 60 x 14, centred 10 px above the cell's centre.
    const auto tagArea = [this] (int tab)
    { return rail->getTabBounds (tab).withSizeKeepingCentre (60.0f, 14.0f).translated (0.0f, -10.0f).toNearestInt(); };
    // Counts strongly red pixels (red above 150, green below 90) in the area.
    const auto redness = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        auto n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                n += p.getRed() > 150 && p.getGreen() < 90 ? 1 : 0;
            }
        return n;
    };

    const auto before = ui_test::render (*rail);
    EXPECT_EQ (redness (before, tagArea (1)), 0);

    set ("studioBypass", 1.0f);
    // The rail re-reads the section parameters before rendering, so the studio tag shows.
    rail->updateSectionStates();
    const auto after = ui_test::render (*rail);
    EXPECT_GT (redness (after, tagArea (1)), 20);
    EXPECT_EQ (redness (after, tagArea (2)), 0);

    // The selected tab's accent bar turns dim when its section is off.
    const auto bar = juce::Rectangle<int> (0, (int) rail->getTabBounds (0).getCentreY() - 20, 3, 30);
    const auto lit = ui_test::meanBrightness (after, bar);
    set ("ampOn", 0.0f);
    // Switching the amp section off must dim the bar by more than 60 levels of mean brightness.
    EXPECT_LT (ui_test::meanBrightness (ui_test::render (*rail), bar), lit - 60.0f);
}
