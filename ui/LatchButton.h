#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tn::ui
{
/** A latching plate with an LED dot and a label, bound to a bool parameter. Follows the parameter only. */
class LatchButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    LatchButton (juce::RangedAudioParameter& parameter, juce::String label);
    ~LatchButton() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    float amount = 1.0f; // 0..1 brightness when on
    std::function<void()> onChange;
    juce::ParameterAttachment attachment;
    juce::String label;
    bool on = false;
    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatchButton)
};
} // namespace tn::ui
