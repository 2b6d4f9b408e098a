#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/dsp/EqSectionSet.h"

#include <array>
#include <vector>

namespace tn::ui
{
/** The post equaliser as an interactive picture: log-frequency plot of +-18 dB with the live spectrum
    behind it, the magnitude curve from the engine's own section design, and six draggable handles.
    It works straight on the twelve EQ parameters of the tree. */
class EqGraph : public juce::Component
{
public:
    explicit EqGraph (juce::AudioProcessorValueTreeState& state);
    ~EqGraph() override;

    /** Reads the twelve parameters; rebuilds and repaints only when a value changed. */
    void refreshFromParameters();

    juce::Rectangle<float> getPlotArea() const noexcept;
    float frequencyToX (float frequency) const noexcept;
    float xToFrequency (float x) const noexcept;
    float decibelsToY (float decibels) const noexcept;
    float yToDecibels (float y) const noexcept;

    juce::Point<float> getHandlePosition (int handle) const;
    int findHandleAt (juce::Point<float> position) const;

    /** Snaps to the parameter's range and sends it as one notified change, without a gesture. */
    void setParameterValue (const juce::String& parameterId, float plainValue);

    const juce::Path& getCurve() const noexcept { return curve; }
    int getDragIndex() const noexcept { return dragIndex; }
    int getHoverIndex() const noexcept { return hoverIndex; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Analyser bands 0..1 and the on/off fade; written by the EQ page, which repaints after. */
    std::vector<float> spectrum;
    float eqOnFade = 1.0f;

    /** One handle: its parameters (gain and Q may be absent), its name in the value tag and its mark. */
    struct Band
    {
        const char* frequencyId;
        const char* gainId;
        const char* qId;
        const char* label;
        const char* mark;
    };

    static const std::array<Band, 6>& bands();

    /** The graph's dark panel and its border, in the parent's coordinates. They never move, so the page keeps
        them in its cached background and paint() leaves them out. */
    void paintPanel (juce::Graphics& g) const;

private:
    juce::AudioProcessorValueTreeState& parameters;
    EqSettings cachedSettings;
    juce::Path curve;
    int dragIndex = -1;
    int hoverIndex = -1;
    juce::Point<float> grabOffset;

    void rebuildCurve();
    float rawValue (const char* parameterId) const;
    bool isFilterOff (int handle) const noexcept;
    void drawGrid (juce::Graphics&, juce::Rectangle<float> plot, float s) const;
    void drawSpectrum (juce::Graphics&, juce::Rectangle<float> plot) const;
    void drawCurve (juce::Graphics&, juce::Rectangle<float> plot, float s) const;
    void drawHandle (juce::Graphics&, int handle, float s) const;
    void drawValueTag (juce::Graphics&, int handle, juce::Rectangle<float> plot, float s) const;
    void setGestures (int handle, bool begin);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqGraph)
};
} // namespace tn::ui
