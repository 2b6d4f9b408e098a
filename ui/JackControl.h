#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tn::ui
{
/** The input-gain arc drawn around the amp picture's input jack, with a red dot riding on it.
    The owner tells it where the jack is; it takes the mouse only near the jack and edits its
    parameter directly. */
class JackControl : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    explicit JackControl (juce::RangedAudioParameter& parameterToControl);
    ~JackControl() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    /** Angle of the dot, clockwise from twelve o'clock, for a normalised value. */
    static float angleForValue (float normalisedValue) noexcept;

    juce::Point<float> centre;
    float radius = 30.0f;
    float glow = 0.0f;
    std::function<void()> onStateChange;
    /** Called after every change of the value, whoever made it (a gesture, the host, a preset): the owner draws
        the value's tag and read-out and repaints them. */
    std::function<void()> onValueChange;

    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    float value = 0.5f;
    float dragStartValue = 0.5f;
    bool hovered = false;
    bool dragging = false;

private:
    /** The parameter value, in its own units, for a normalised position (clamped and snapped). */
    float toParameterValue (float normalisedValue) const;
    void notifyStateChange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackControl)
};
} // namespace tn::ui
