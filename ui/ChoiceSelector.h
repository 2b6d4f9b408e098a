#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tn::ui
{
/** A framed field showing the current choice between two chevrons; a click on either half or the wheel steps
    through the choices, wrapping at both ends. */
class ChoiceSelector : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ChoiceSelector (juce::RangedAudioParameter& parameter);
    ~ChoiceSelector() override;

    /** Sends the choice delta steps away, wrapping around. */
    void step (int delta);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    juce::StringArray choices;
    int index = 0;
    int hoverSide = 0; // -1 left half, +1 right half, 0 outside

    /** An open two-segment arrow about (x, centreY), pointing left when direction < 0. */
    static void drawChevron (juce::Graphics& g, float x, float centreY, float height, int direction,
                             juce::Colour colour);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceSelector)
};
} // namespace tn::ui
