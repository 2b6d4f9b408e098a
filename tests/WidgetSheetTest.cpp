// Renders every widget in its states into one picture for looking at:
// THARNOKE_WIDGET_SHEET=/some/folder tharnoke_tests --gtest_filter=WidgetSheet.*

#include "WidgetTestSupport.h"

#include "ui/ArtButton.h"
#include "ui/ChoiceSelector.h"
#include "ui/DialKnob.h"
#include "ui/LatchButton.h"
#include "ui/MiniButton.h"
#include "ui/ModuleToggle.h"
#include "ui/PanelButton.h"
#include "ui/SegmentSwitch.h"
#include "ui/Theme.h"
#include "ui/VoicingSwitch.h"

using namespace widget_test;
namespace id = tn::ParamId;

namespace
{
// Owns the widgets placed on it and paints the background and one caption per widget. The widgets,
// as children, paint on top of it.
struct Sheet : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (tn::ui::Theme::background);
        g.setFont (tn::ui::Theme::font (13.0f, 2, 0.1f));
        for (const auto& [text, area] : captions)
        {
            g.setColour (tn::ui::Theme::dim);
            g.drawText (text, area, juce::Justification::centred, false);
        }
    }

    // Takes ownership and places the widget as a visible child. The caption box sits 4 px below
    // the widget, is 16 px high and is widened by 30 px on each side. For example, a dial at x 20,
    // y 20 of size 80 gets a caption box from x -10 to 130 and from y 104 to 120. The returned
    // reference stays valid while the sheet lives, because owned holds the widget.
    template <typename W>
    W& place (std::unique_ptr<W> widget, juce::Rectangle<int> bounds, const juce::String& caption)
    {
        widget->setBounds (bounds);
        addAndMakeVisible (*widget);
        captions.emplace_back (caption, bounds.withY (bounds.getBottom() + 4).withHeight (16).expanded (30, 0).toFloat());
        auto& w = *widget;
        owned.emplace_back (std::move (widget));
        return w;
    }

    // Caption text and where it is drawn, in the order the widgets were placed.
    std::vector<std::pair<juce::String, juce::Rectangle<float>>> captions;
    std::vector<std::unique_ptr<juce::Component>> owned;
};

using WidgetSheet = WidgetFixture;
} // namespace

// The test is skipped unless the environment variable names a folder. It fails only when the
// picture cannot be written.
TEST_F (WidgetSheet, RendersEveryWidgetState)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("THARNOKE_WIDGET_SHEET", {});
    if (folder.isEmpty())
        GTEST_SKIP() << "set THARNOKE_WIDGET_SHEET to a folder to render the sheet";

    Sheet sheet;
    // The last row of voicing switches ends at y 560, and its captions end at 580, so 620 leaves
    // room below.
    sheet.setBounds (0, 0, 980, 620);
    // A range of 0..1 makes setValue take the proportion directly. The display flags are then
    // written straight into the knob's fields.
    const auto dial = [&] (int x, int y, double proportion, bool bipolar, float amount, int style, bool hovered,
                           bool pressed, const juce::String& caption)
    {
        auto& d = sheet.place (std::make_unique<tn::ui::DialKnob>(), { x, y, 80, 80 }, caption);
        d.setRange (0.0, 1.0, 0.0);
        d.setValue (proportion);
        d.bipolar = bipolar;
        d.amount = amount;
        d.style = style;
        d.hovered = hovered;
        d.pressed = pressed;
    };
    // The dials are 110 px apart, across one row. The last two show style 0, captioned "cap".
    dial (20, 20, 0.0, false, 1.0f, 1, false, false, "0");
    dial (130, 20, 0.35, false, 1.0f, 1, false, false, "0.35");
    dial (240, 20, 1.0, false, 1.0f, 1, false, false, "1");
    dial (350, 20, 0.35, false, 0.35f, 1, false, false, "0.35 dim");
    dial (460, 20, 0.35, true, 1.0f, 1, true, false, "bipolar hover");
    dial (570, 20, 0.8, true, 1.0f, 1, true, true, "bipolar pressed");
    dial (680, 20, 0.35, false, 1.0f, 0, false, false, "cap");
    dial (790, 20, 0.7, false, 1.0f, 0, true, false, "cap hover");

    // The parameter is set before the button is built on it. Each pair of latches shares one
    // parameter, so both buttons of a pair show the same value.
    const auto latch = [&] (int x, const char* pid, float value, bool hovered, float amount, const char* caption)
    {
        set (pid, value);
        auto& b = sheet.place (std::make_unique<tn::ui::LatchButton> (parameter (*processor, pid), "PHASE  INV"),
                               { x, 150, 110, 26 }, caption);
        b.hovered = hovered;
        b.amount = amount;
    };
    latch (20, id::subPhase, 0.0f, false, 1.0f, "latch off");
    latch (150, id::subPhase, 0.0f, true, 1.0f, "latch hover");
    latch (280, id::subSplit, 1.0f, false, 1.0f, "latch on");
    latch (410, id::subSplit, 1.0f, false, 0.3f, "latch on dim");

    // Three switches on the same parameter, with index forced to 0, 1 and 2. The third is dimmed
    // to 0.3.
    for (int i = 0; i < 3; ++i)
    {
        auto& s = sheet.place (std::make_unique<tn::ui::SegmentSwitch> (parameter (*processor, id::satType),
                                                                        tn::saturationTypeChoices()),
                               { 560 + i * 140, 150, 130, 26 }, "segment " + juce::String (i));
        s.index = i;
        s.amount = i == 2 ? 0.3f : 1.0f;
    }

    const auto toggle = [&] (int x, bool on, bool hovered, const char* caption)
    {
        auto& t = sheet.place (std::make_unique<tn::ui::ModuleToggle>(), { x, 220, 36, 40 }, caption);
        t.setOn (on, false);
        t.hovered = hovered;
    };
    toggle (30, false, false, "off");
    toggle (110, false, true, "off hover");
    toggle (190, true, false, "on");

    // The speaker choice is set to 2 before the selector is built, and hoverSide 1 shows one side
    // as hovered.
    set (id::speaker, 2.0f);
    auto& selector = sheet.place (std::make_unique<tn::ui::ChoiceSelector> (parameter (*processor, id::speaker)),
                                  { 290, 226, 200, 28 }, "selector");
    selector.hoverSide = 1;
    auto& panel = sheet.place (std::make_unique<tn::ui::PanelButton> ("SAVE"), { 530, 226, 70, 28 }, "panel");
    auto& panelHover = sheet.place (std::make_unique<tn::ui::PanelButton> ("LOAD IR"), { 620, 226, 90, 28 }, "hover");
    panelHover.hovered = true;
    // panel is only placed, so its reference goes unused.
    juce::ignoreUnused (panel);

    // The painter draws a red rounded outline inside the bounds and ignores its bool argument.
    auto& art = sheet.place (std::make_unique<tn::ui::ArtButton>(), { 740, 226, 90, 28 }, "art");
    art.painter = [] (juce::Graphics& g, juce::Rectangle<float> b, bool)
    {
        g.setColour (tn::ui::Theme::red);
        g.drawRoundedRectangle (b.reduced (1.0f), 4.0f, 1.0f);
    };

    // Push buttons get no parameter (pid is null). Lock buttons are 20 px wide and the other kinds
    // 64 px.
    const auto mini = [&] (int x, tn::ui::MiniButton::Kind kind, const char* pid, float value, const char* label,
                           float progress, bool hovered, const char* caption)
    {
        if (pid != nullptr)
            set (pid, value);
        auto& m = sheet.place (std::make_unique<tn::ui::MiniButton> (
                                   kind, pid != nullptr ? &parameter (*processor, pid) : nullptr, label),
                               kind == tn::ui::MiniButton::lock ? juce::Rectangle<int> { x, 310, 20, 22 }
                                                                : juce::Rectangle<int> { x, 310, 64, 22 },
                               caption);
        m.progress = progress;
        m.hovered = hovered;
    };
    mini (20, tn::ui::MiniButton::push, nullptr, 0.0f, "AUTO", 0.0f, false, "push");
    mini (110, tn::ui::MiniButton::push, nullptr, 0.0f, "AUTO", 0.0f, true, "hover");
    // A progress of 0.5 shows the push button halfway through, captioned "listen".
    mini (200, tn::ui::MiniButton::push, nullptr, 0.0f, "AUTO", 0.5f, false, "listen");
    mini (290, tn::ui::MiniButton::toggle, id::ampOn, 1.0f, "LIMIT", 0.0f, false, "toggle on");
    mini (380, tn::ui::MiniButton::toggle, id::limitOn, 0.0f, "LIMIT", 0.0f, false, "toggle off");
    mini (480, tn::ui::MiniButton::lock, id::inLock, 1.0f, "", 0.0f, false, "lock on");
    mini (560, tn::ui::MiniButton::lock, id::limitLock, 0.0f, "", 0.0f, false, "lock off");
    mini (640, tn::ui::MiniButton::lock, id::limitLock, 0.0f, "", 0.0f, true, "lock hover");

    // Lamp geometry is set by hand. The lamp centres are at y 40, 90 and 140, and each hit area
    // starts 18 px above its lamp and is 36 px high. Lamp 1 is selected and lamp 2 hovered, so
    // both states show. The second switch is faded almost out, at 0.01.
    for (int v = 0; v < 2; ++v)
    {
        auto& voicing = sheet.place (std::make_unique<tn::ui::VoicingSwitch> (parameter (*processor, id::voicing)),
                                     { 20 + v * 260, 380, 240, 180 }, v == 0 ? "voicing" : "voicing amp off");
        for (size_t i = 0; i < 3; ++i)
        {
            voicing.lampCentres[i] = { 40.0f, 40.0f + 50.0f * (float) i };
            voicing.hitAreas[i] = { 26.0f, 22.0f + 50.0f * (float) i, 180.0f, 36.0f };
        }
        voicing.lampRadius = 9.0f;
        voicing.selected = 1;
        voicing.hoveredLamp = 2;
        voicing.amount = v == 0 ? 1.0f : 0.01f;
    }

    // Rendered at twice the size, so the PNG is 1960 by 1240 pixels.
    const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 2.0f);
    const auto file = juce::File (folder).getChildFile ("widget-sheet.png");
    // An older sheet is removed first, so the PNG is written into an empty file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
