#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

namespace tn::ui
{
/** Three lamps placed on the amp artwork; a press on a lamp's area selects its voicing. The owner's layout writes
    the geometry members. */
class VoicingSwitch : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit VoicingSwitch (juce::RangedAudioParameter& parameter);
    ~VoicingSwitch() override;

    /** The first lamp whose hit area holds the point, or -1. */
    int indexAt (juce::Point<float> point) const;

    /** Sends voicing i (clamped to 0..2) as one complete gesture. */
    void setIndex (int i);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    static constexpr int numLamps = 3;

    std::array<juce::Rectangle<float>, numLamps> hitAreas;
    std::array<juce::Point<float>, numLamps> lampCentres;
    float lampRadius = 6.0f;
    std::function<void()> onChange;
    juce::ParameterAttachment attachment;
    int selected = 0;
    int hoveredLamp = -1;
    float amount = 1.0f; // 0..1 brightness of the lit lamp

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoicingSwitch)
};
} // namespace tn::ui
