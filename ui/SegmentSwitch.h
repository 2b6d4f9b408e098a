#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tn::ui
{
/** A row of labelled segments for a choice parameter, the selected one lit. */
class SegmentSwitch : public juce::Component, public juce::SettableTooltipClient
{
public:
    SegmentSwitch (juce::RangedAudioParameter& parameter, juce::StringArray labels);
    ~SegmentSwitch() override;

    /** Sends segment i (clamped to the labels) as one complete gesture. */
    void setIndex (int i);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (int)> onChange;
    float amount = 1.0f; // 0..1 brightness of the selected segment
    juce::ParameterAttachment attachment;
    juce::StringArray labels;
    int index = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSwitch)
};
} // namespace tn::ui
