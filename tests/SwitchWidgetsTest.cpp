/*
 * Tests for switch widgets that are each bound to one processor parameter. A widget writes to the
 * parameter on a click or wheel, and a release outside its bounds cancels the click. Its displayed
 * state (on, index, selected) follows what the parameter reports, including changes made by set in
 * the role of a host or preset. Other tests check how positions map to indices and how
 * out-of-range values and indices are clamped.
 */
#include "WidgetTestSupport.h"

#include "ui/ChoiceSelector.h"
#include "ui/LatchButton.h"
#include "ui/ModuleToggle.h"
#include "ui/SegmentSwitch.h"
#include "ui/Theme.h"
#include "ui/VoicingSwitch.h"

using namespace widget_test;
namespace id = tn::ParamId;

namespace
{
using SwitchWidgetsTest = WidgetFixture;
} // namespace

// The button sends the opposite of what it currently shows. Its on flag changes only when the
// parameter reports a change, and onChange fires on each such report.
TEST_F (SwitchWidgetsTest, LatchButtonSendsTheOppositeAndShowsOnlyWhatTheParameterReports)
{
    set (id::subPhase, 0.0f);
    tn::ui::LatchButton button (parameter (*processor, id::subPhase), "PHASE  INV");
    button.setBounds (0, 0, 80, 24);
    int changes = 0;
    button.onChange = [&] { ++changes; };
    EXPECT_FALSE (button.on);

    click (button, { 40, 12 });
    EXPECT_EQ (get (id::subPhase), 1.0f);
    EXPECT_TRUE (button.on);

    // x 80 is the right edge of the 80 px button, so the release counts as outside and nothing is
    // sent.
    click (button, { 40, 12 }, { 80, 12 }); // released past the right edge
    EXPECT_EQ (get (id::subPhase), 1.0f);

    click (button, { 40, 12 });
    EXPECT_EQ (get (id::subPhase), 0.0f);
    EXPECT_FALSE (button.on);
    EXPECT_EQ (changes, 2);

    // A display that runs ahead of the parameter: the click sends 0, which changes nothing, so nothing is shown.
    button.on = true;
    // The display says on, so the click sends 0. The parameter is already 0, so no update comes
    // back and on stays true.
    click (button, { 40, 12 });
    EXPECT_EQ (get (id::subPhase), 0.0f);
    EXPECT_TRUE (button.on);

    // An outside change reports back, making this the third onChange call.
    set (id::subPhase, 1.0f); // a preset or the host
    EXPECT_TRUE (button.on);
    EXPECT_EQ (changes, 3);
}

// Three labels over 90 px make 30 px segments: 29.9 is segment 0, 30.0 is segment 1, and 89.9 is
// segment 2.
TEST_F (SwitchWidgetsTest, SegmentSwitchSelectsTheSegmentUnderTheRelease)
{
    tn::ui::SegmentSwitch segments (parameter (*processor, id::satType), tn::saturationTypeChoices());
    segments.setBounds (0, 0, 90, 20);
    std::vector<int> reported;
    segments.onChange = [&] (int i) { reported.push_back (i); };

    struct Case
    {
        float x;
        int expected;
    };
    for (const auto& c : { Case { 29.9f, 0 }, Case { 30.0f, 1 }, Case { 89.9f, 2 }, Case { 0.0f, 0 }, Case { 59.9f, 1 } })
    {
        // Each case starts from a different index, so a correct click always changes the parameter
        // and reports exactly once.
        set (id::satType, (float) ((c.expected + 1) % 3));
        reported.clear();
        click (segments, { c.x, 10.0f });
        EXPECT_EQ (get (id::satType), (float) c.expected) << c.x;
        EXPECT_EQ (segments.index, c.expected) << c.x;
        EXPECT_EQ (reported, std::vector<int> { c.expected }) << c.x;
    }

    // Releases on the right edge (x 90) and the bottom edge (y 20) are outside. The index stays at
    // 1, left by the 59.9 case.
    click (segments, { 45.0f, 10.0f }, { 90.0f, 10.0f });
    click (segments, { 45.0f, 10.0f }, { 45.0f, 20.0f });
    EXPECT_EQ (segments.index, 1) << "releases outside do nothing";
}

TEST_F (SwitchWidgetsTest, SegmentSwitchRoundsAndClampsTheParameterAndSetIndex)
{
    // A continuous parameter shows how values between the indices land.
    tn::ui::SegmentSwitch segments (parameter (*processor, id::drive), { "A", "B", "C" });
    // Values land on the nearest index, and anything past the last index shows the last. 1.4 and
    // 0.6 both give 1, while 2.6 and 9.0 both give 2.
    for (const auto& [value, expected] : std::vector<std::pair<float, int>> {
             { 2.6f, 2 }, { 1.4f, 1 }, { 0.6f, 1 }, { 0.2f, 0 }, { 9.0f, 2 } })
    {
        set (id::drive, value);
        EXPECT_EQ (segments.index, expected) << value;
    }

    tn::ui::SegmentSwitch mode (parameter (*processor, id::cabMode), { "SIM", "IR" });
    // With two labels, setIndex clamps to 0..1: -5 sends 0 and 7 sends 1.
    for (const auto& [requested, sent] : std::vector<std::pair<int, int>> { { -5, 0 }, { 7, 1 }, { 1, 1 }, { 0, 0 } })
    {
        mode.setIndex (requested);
        EXPECT_EQ (get (id::cabMode), (float) sent) << requested;
    }

    // With no labels, the index shows 0 whatever the parameter holds, and clicks send nothing.
    tn::ui::SegmentSwitch empty (parameter (*processor, id::cabMode), {});
    empty.setBounds (0, 0, 90, 20);
    set (id::cabMode, 1.0f);
    EXPECT_EQ (empty.index, 0);
    click (empty, { 80.0f, 10.0f });
    EXPECT_EQ (get (id::cabMode), 1.0f) << "no labels, no clicks";
}

// The hit areas overlap between y 10 and 20, and the first match wins: y 15 gives lamp 0. x 50 and
// y 50 fall on right and bottom edges, so they hit nothing.
TEST_F (SwitchWidgetsTest, VoicingSwitchPicksTheFirstLampUnderThePress)
{
    tn::ui::VoicingSwitch voicing (parameter (*processor, id::voicing));
    voicing.setBounds (0, 0, 100, 60);
    voicing.hitAreas = { juce::Rectangle<float> (0, 0, 50, 20), { 0, 10, 50, 20 }, { 0, 30, 50, 20 } };
    int changes = 0;
    voicing.onChange = [&] { ++changes; };

    struct Case
    {
        juce::Point<float> at;
        int lamp;
    };
    for (const auto& c : { Case { { 10, 5 }, 0 }, Case { { 10, 15 }, 0 }, Case { { 10, 25 }, 1 },
                           Case { { 10, 35 }, 2 }, Case { { 50, 5 }, -1 }, Case { { 10, 50 }, -1 } })
    {
        EXPECT_EQ (voicing.indexAt (c.at), c.lamp) << c.at.toString();
        // Resetting to 2 before each press makes a missed press visible as 2 remaining selected.
        set (id::voicing, 2.0f);
        voicing.mouseDown (event (voicing, c.at, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (voicing.selected, c.lamp < 0 ? 2 : c.lamp) << c.at.toString();
    }

    set (id::voicing, 2.0f);
    changes = 0;
    voicing.mouseUp (event (voicing, { 10, 5 }));
    EXPECT_EQ (voicing.selected, 2) << "it acts on press only";

    // Starting from 2, the requests send 0, then 2, then 1. That is three real changes, hence
    // three onChange calls, while -3 and 9 are clamped.
    for (const auto& [requested, sent] : std::vector<std::pair<int, int>> { { -3, 0 }, { 9, 2 }, { 1, 1 } })
    {
        voicing.setIndex (requested);
        EXPECT_EQ (get (id::voicing), (float) sent) << requested;
    }
    EXPECT_EQ (changes, 3);
}

TEST_F (SwitchWidgetsTest, VoicingSwitchLightsTheSelectedLampAndMarksTheHoveredOne)
{
    tn::ui::VoicingSwitch voicing (parameter (*processor, id::voicing));
    voicing.setBounds (0, 0, 200, 120);
    voicing.lampRadius = 6.0f;
    for (size_t i = 0; i < 3; ++i)
    {
        // Lamps sit 40 px apart at x 20. Each hit area is 150 x 30, starting 12 px above and left
        // of its lamp.
        voicing.lampCentres[i] = { 20.0f, 20.0f + 40.0f * (float) i };
        voicing.hitAreas[i] = { 8.0f, 8.0f + 40.0f * (float) i, 150.0f, 30.0f };
    }
    set (id::voicing, 0.0f);
    // (60, 60) lies only in hit area 1, which spans y 48 to 78, so lamp 1 is hovered.
    voicing.mouseMove (event (voicing, { 60.0f, 60.0f }));
    ASSERT_EQ (voicing.hoveredLamp, 1);

    const auto underlineOf = [&] (size_t i)
    {
        const auto& h = voicing.hitAreas[i];
        // A point beside the lamp, 0.6 px into the band that ends 2.4 px above the hit area's
        // bottom, where the hovered lamp's underline is expected to be bright.
        return juce::Point<float> (voicing.lampCentres[i].x + 2.6f * 6.0f + 10.0f, h.getBottom() - 2.4f + 0.6f);
    };
    struct Case
    {
        float amount;
        bool lit;
    };
    // amount decides only whether the selected lamp is lit. The hover fill and underline on lamp 1
    // must show at both amounts.
    for (const auto& c : { Case { 1.0f, true }, Case { 0.01f, false } })
    {
        voicing.amount = c.amount;
        const auto image = paintOver (voicing);
        EXPECT_EQ (brightness (image, voicing.lampCentres[0]) > 200, c.lit) << c.amount;
        EXPECT_GT (brightness (image, voicing.lampCentres[1]), brightness (image, voicing.lampCentres[2]) + 40)
            << "hover fill";
        EXPECT_GT (brightness (image, underlineOf (1)), 40) << "hover underline";
        EXPECT_LT (brightness (image, underlineOf (2)), 10);
    }

    voicing.mouseExit (event (voicing, { 250.0f, 60.0f }));
    EXPECT_EQ (voicing.hoveredLamp, -1);
}

// Unattached, the toggle flips itself on each click inside it, and a release at the right edge (x
// 30) is ignored. Once attached, it sends to the parameter and shows only what the parameter
// reports.
TEST_F (SwitchWidgetsTest, ModuleToggleFlipsItselfOnlyWhenUnattached)
{
    std::vector<bool> toggles;
    tn::ui::ModuleToggle toggle;
    toggle.setBounds (0, 0, 30, 40);
    toggle.onToggle = [&] (bool on) { toggles.push_back (on); };

    for (int i = 0; i < 3; ++i)
        click (toggle, { 15, 20 });
    click (toggle, { 15, 20 }, { 30, 20 });
    EXPECT_EQ (toggles, (std::vector<bool> { true, false, true }));

    toggles.clear();
    set (id::gateOn, 1.0f);
    toggle.attach (parameter (*processor, id::gateOn));
    EXPECT_EQ (toggles, std::vector<bool> { true }) << "the initial update reports the current state";

    click (toggle, { 15, 20 });
    EXPECT_EQ (get (id::gateOn), 0.0f);
    set (id::gateOn, 1.0f); // a preset
    EXPECT_EQ (toggles, (std::vector<bool> { true, false, true }));

    toggles.clear();
    // The second argument chooses whether to send. With false, the display changes but nothing is
    // sent and onToggle is not called, as the final toggles list shows.
    toggle.setOn (false, false);
    EXPECT_FALSE (toggle.on);
    EXPECT_EQ (get (id::gateOn), 1.0f) << "display only";
    // The parameter is first set to 0 so that setting 1 is a real change that reaches the toggle.
    set (id::gateOn, 0.0f);
    set (id::gateOn, 1.0f);
    EXPECT_TRUE (toggle.on) << "until the next parameter update";

    toggle.setOn (false, true);
    EXPECT_EQ (get (id::gateOn), 0.0f);
    EXPECT_EQ (toggles, (std::vector<bool> { false, true, false }));
}

// The 160 px field splits at x 80: a click left of it steps back and a click at or right of it
// steps forward. Steps wrap between index 0 and index 4. Wheel up steps back, while wheel down and
// sideways wheel step forward.
TEST_F (SwitchWidgetsTest, ChoiceSelectorStepsAndWrapsByHalfAndWheel)
{
    tn::ui::ChoiceSelector selector (parameter (*processor, id::speaker));
    selector.setBounds (0, 0, 160, 24);
    ASSERT_EQ (selector.choices, tn::speakerChoices());

    struct Case
    {
        int from;
        std::function<void()> action;
        int to;
        const char* what;
    };
    const std::vector<Case> cases {
        { 4, [&] { click (selector, { 120, 12 }); }, 0, "right half wraps forward" },
        { 0, [&] { click (selector, { 20, 12 }); }, 4, "left half wraps back" },
        { 2, [&] { click (selector, { 79.9f, 12 }); }, 1, "left of the middle" },
        { 2, [&] { click (selector, { 80, 12 }); }, 3, "the middle and right of it" },
        { 2, [&] { click (selector, { 120, 12 }, { 120, 24 }); }, 2, "released below" },
        { 2, [&] { wheel (selector, 0.0f, 0.5f); }, 1, "wheel up" },
        { 2, [&] { wheel (selector, 0.0f, -0.5f); }, 3, "wheel down" },
        { 2, [&] { wheel (selector, 0.5f, 0.0f); }, 3, "sideways wheel steps forward" },
    };
    for (const auto& c : cases)
    {
        set (id::speaker, (float) c.from);
        ASSERT_EQ (selector.index, c.from);
        c.action();
        EXPECT_EQ (get (id::speaker), (float) c.to) << c.what;
        EXPECT_EQ (selector.index, c.to) << c.what;
    }

    // hoverSide is -1 over the left half, 1 over the right half, and 0 after the mouse leaves.
    selector.mouseMove (event (selector, { 20, 12 }));
    EXPECT_EQ (selector.hoverSide, -1);
    selector.mouseMove (event (selector, { 120, 12 }));
    EXPECT_EQ (selector.hoverSide, 1);
    selector.mouseExit (event (selector, { 200, 12 }));
    EXPECT_EQ (selector.hoverSide, 0);
}

TEST_F (SwitchWidgetsTest, ChoiceSelectorOnAPlainParameterShowsNothingAndIgnoresInput)
{
    tn::ui::ChoiceSelector selector (parameter (*processor, id::drive));
    selector.setBounds (0, 0, 160, 24);
    EXPECT_TRUE (selector.choices.isEmpty());
    set (id::drive, 3.0f);
    click (selector, { 120, 12 });
    wheel (selector, 0.0f, 1.0f);
    EXPECT_EQ (get (id::drive), 3.0f);

    // The middle of the field, between the chevrons, stays as dark as the frame's fill.
    const auto image = paintOver (selector);
    // Samples the band between the chevrons every 2 px across x 30 to 130.
    for (float x = 30.0f; x < 130.0f; x += 2.0f)
        ASSERT_LT (brightness (image, { x, 12.0f }), 30) << x;
}
