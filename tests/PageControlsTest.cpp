// Every control of the amp and studio pages moves its parameter by mouse.

#include "AmpStudioTestSupport.h"

#include "engine/TharnokeProcessor.h"
#include "ui/pages/AmpPage.h"
#include "ui/pages/StudioPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ampstudio_test;

namespace
{
// Selects which mouse check the test loop applies to a control.
enum class Gesture
{
    rotary, // drag up, wheel up, double-click back to the default
    toggle, // a click flips it
    choice, // a press at the point selects the last choice
    line    // a crossover line dragged to the right
};

// Non-owning references to the shared processor and both pages, so the case lambdas can find their
// controls after the pages are built.
struct Pages
{
    TharnokeProcessor& processor;
    tn::ui::AmpPage& amp;
    tn::ui::StudioPage& studio;
};

struct ControlCase
{
    const char* id;
    Gesture gesture;
    std::function<juce::Component& (Pages&)> control;
    // An empty function makes the loop fall back to the control's centre.
    std::function<juce::Point<float> (Pages&)> point; // where to act, in the control's coordinates; centre if empty
};

juce::Point<float> centreOf (juce::Component& c)
{
    return c.getLocalBounds().toFloat().getCentre();
}

// Builds one case per control. The dial and toggle helpers capture cases by reference and append
// to it, so they must not outlive this function.
std::vector<ControlCase> allControls()
{
    std::vector<ControlCase> cases;
    const auto dial = [&] (const char* id, std::function<juce::Component& (Pages&)> get)
    { cases.push_back ({ id, Gesture::rotary, std::move (get), {} }); };
    const auto toggle = [&] (const char* id, std::function<juce::Component& (Pages&)> get)
    { cases.push_back ({ id, Gesture::toggle, std::move (get), {} }); };

    // Amp page.
    static const char* const ampIds[] = { "comp", "drive", "mix", "low", "lowMid", "highMid", "treble", "master" };
    for (size_t i = 0; i < 8; ++i)
        dial (ampIds[i], [i] (Pages& p) -> juce::Component& { return p.amp.dials[i]; });
    // The input jack is hit at its own centre field, which can differ from the component's centre.
    cases.push_back ({ "inGain", Gesture::rotary, [] (Pages& p) -> juce::Component& { return p.amp.inputJack; },
                       [] (Pages& p) { return p.amp.inputJack.centre; } });
    // Lamp index 2 is the one the choice check expects to give normalised 1.0.
    cases.push_back ({ "voicing", Gesture::choice, [] (Pages& p) -> juce::Component& { return p.amp.voicingSwitch; },
                       [] (Pages& p) { return p.amp.voicingSwitch.lampCentres[2]; } });
    toggle ("limitOn", [] (Pages& p) -> juce::Component& { return p.amp.limitButton; });
    toggle ("inLock", [] (Pages& p) -> juce::Component& { return p.amp.inputLockButton; });
    toggle ("limitLock", [] (Pages& p) -> juce::Component& { return p.amp.limitLockButton; });

    // Studio page.
    static const char* const studioIds[] = { "subLevel",    "subXover",  "subComp",   "satLowDrive",
                                             "satLowMix",   "satMidDrive", "satMidMix", "satHighDrive",
                                             "satHighMix",  "satXLow",   "satXHigh",  "satOutput" };
    for (size_t i = 0; i < 12; ++i)
        dial (studioIds[i], [i] (Pages& p) -> juce::Component& { return *p.studio.dials()[i]; });
    toggle ("subOn", [] (Pages& p) -> juce::Component& { return p.studio.subToggle; });
    toggle ("satOn", [] (Pages& p) -> juce::Component& { return p.studio.satToggle; });
    toggle ("subPhase", [] (Pages& p) -> juce::Component& { return p.studio.phaseButton; });
    toggle ("subSplit", [] (Pages& p) -> juce::Component& { return p.studio.splitButton; });
    // Pressed 4 px in from the right edge and 10 px down, where the choice check expects the last
    // option.
    cases.push_back ({ "satType", Gesture::choice, [] (Pages& p) -> juce::Component& { return p.studio.typeSwitch; },
                       [] (Pages& p) { return juce::Point<float> ((float) p.studio.typeSwitch.getWidth() - 4.0f, 10.0f); } });

    const auto studioPage = [] (Pages& p) -> juce::Component& { return p.studio; };
    // Takes a StudioPage member that maps Hz to an x position. The point is computed when the case
    // runs, from the parameter's current value, so the drag starts on the line wherever earlier
    // cases left it.
    const auto lineAt = [] (float (tn::ui::StudioPage::*toX) (float) const, const char* id)
    {
        return [toX, id] (Pages& p)
        {
            const auto hz = p.processor.parameters.getRawParameterValue (id)->load();
            return juce::Point<float> ((p.studio.*toX) (hz), p.studio.bandGraphArea().getCentreY());
        };
    };
    // subXover, satXLow and satXHigh appear twice, as dials and as lines; parameter state carries
    // over between cases, so the line check starts wherever the dial check left the value.
    cases.push_back ({ "subXover", Gesture::line, studioPage, lineAt (&tn::ui::StudioPage::subFrequencyToX, "subXover") });
    cases.push_back ({ "satXLow", Gesture::line, studioPage, lineAt (&tn::ui::StudioPage::bandFrequencyToX, "satXLow") });
    cases.push_back ({ "satXHigh", Gesture::line, studioPage, lineAt (&tn::ui::StudioPage::bandFrequencyToX, "satXHigh") });
    return cases;
}
} // namespace

TEST (PageControlsTest, EveryControlMovesItsParameterByMouse)
{
    ui_test::ThemeResources theme;
    TharnokeProcessor processor;
    tn::ui::AmpPage amp (processor);
    tn::ui::StudioPage studio (processor);
    // Both pages get the same bounds, and each case acts in its own control's coordinates.
    amp.setBounds (0, 0, 1504, 624);
    studio.setBounds (0, 0, 1504, 624);
    amp.setVisible (true);
    studio.setVisible (true);
    Pages pages { processor, amp, studio };

    for (const auto& c : allControls())
    {
        SCOPED_TRACE (c.id);
        auto* parameter = processor.parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        auto& control = c.control (pages);
        ASSERT_TRUE (control.isVisible());
        ASSERT_FALSE (control.getBounds().isEmpty());

        const auto at = c.point ? c.point (pages) : centreOf (control);
        const auto normalised = [parameter] { return parameter->getValue(); };

        switch (c.gesture)
        {
            case Gesture::rotary:
            {
                parameter->setValueNotifyingHost (0.25f);
                // Starting at 0.25 leaves headroom; 40 px up must lift it past 0.3, and the wheel
                // must raise it further.
                drag (control, at, at - juce::Point<float> (0.0f, 40.0f));
                const auto dragged = normalised();
                EXPECT_GT (dragged, 0.3f);

                wheel (control, at, 0.2f);
                EXPECT_GT (normalised(), dragged);

                doubleClick (control, at);
                EXPECT_NEAR (normalised(), parameter->getDefaultValue(), 1.0e-3f);
                break;
            }
            case Gesture::toggle:
            {
                // Toggles are read as on at 0.5 or more, and two clicks must return them to their
                // starting state.
                const auto before = normalised() >= 0.5f;
                ui_test::click (control, at);
                EXPECT_EQ (normalised() >= 0.5f, ! before);
                ui_test::click (control, at);
                EXPECT_EQ (normalised() >= 0.5f, before);
                break;
            }
            case Gesture::choice:
            {
                // From 0, pressing the last choice must reach exactly 1.0.
                parameter->setValueNotifyingHost (0.0f);
                ui_test::click (control, at);
                EXPECT_FLOAT_EQ (normalised(), 1.0f);
                break;
            }
            case Gesture::line:
            {
                const auto before = normalised();
                drag (control, at, at + juce::Point<float> (30.0f, 0.0f));
                EXPECT_GT (normalised(), before + 0.02f);
                break;
            }
        }
    }
}
