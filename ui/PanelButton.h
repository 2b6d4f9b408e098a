/*
 * Declares a framed text button that tracks hover for its colours and calls onClick on a release
 * inside it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tn::ui
{
/** A framed text push button; clicks on release inside. */
class PanelButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit PanelButton (juce::String label);
    ~PanelButton() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Left empty, a click does nothing.
    std::function<void()> onClick;
    // Drawn centred; paint reads it each time, so a change shows after the next repaint.
    juce::String label;
    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelButton)
};
} // namespace tn::ui
