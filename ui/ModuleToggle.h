#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tn::ui
{
/** A vertical power pill that glows when on. Bound to a bool parameter after attach(), or free-standing. */
class ModuleToggle : public juce::Component, public juce::SettableTooltipClient
{
public:
    ModuleToggle();
    ~ModuleToggle() override;

    /** Binds the toggle to the parameter (replacing any previous binding) and takes its current value. */
    void attach (juce::RangedAudioParameter& parameter);

    /** Attached with notify: sends the state and lets the parameter report back. Otherwise shows the state at once,
        calling onToggle when notify is set. */
    void setOn (bool state, bool notify);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (bool)> onToggle;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool on = false;
    bool hovered = false;

private:
    void parameterChanged (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleToggle)
};
} // namespace tn::ui
