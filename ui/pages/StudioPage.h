#pragma once

#include "ui/DialKnob.h"
#include "ui/LatchButton.h"
#include "ui/ModuleToggle.h"
#include "ui/SegmentSwitch.h"
#include "ui/pages/Page.h"

#include <array>
#include <memory>
#include <vector>

namespace tn::ui
{
/** The STUDIO page: the clean sub unit and the tri-band saturation unit side by side, each with a live
    graph whose crossover lines can be dragged, their meters, and veils while a unit is off. */
class StudioPage : public Page
{
public:
    explicit StudioPage (TharnokeProcessor& processor);
    ~StudioPage() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;

    void refresh() override;
    std::vector<juce::Rectangle<float>> obstacleBounds() override;
    void layoutControls() override;
    void drawBackground (juce::Graphics& g) override;
    void paintOverlay (juce::Graphics& g) override;

    /** The twelve dials: the three sub dials, then drive and mix per band, the two crossovers, the output. */
    std::array<DialKnob*, 12> dials();

    // Graph geometry (page coordinates): the band graph spans 20 Hz .. 20 kHz, the sub plot 20 Hz .. 2 kHz
    // and 0 .. -36 dB.
    float bandFrequencyToX (float hz) const;
    float bandXToFrequency (float x) const;
    float subFrequencyToX (float hz) const;
    float subDecibelsToY (float db) const;
    juce::Rectangle<float> subPlotArea() const;
    juce::Rectangle<float> bandGraphArea() const;

    /** Where the mid/high line is drawn: at the crossover the saturator really uses, at least twice the low one. */
    float drawnMidHighFrequency() const;

    /** The sub's response at f (Hz) for crossover fc and linear gain, in dB, never below -60. */
    static float subCurveDb (float hz, float crossoverHz, float gain);
    /** The sub's linear gain for its level in dB; silent at -100 dB and below. */
    static float subGain (float levelDb);
    /** The amp's response: high-passed at the crossover with the split on, else flat. */
    static float ampCurveDb (float hz, float crossoverHz, bool split);

    ModuleToggle subToggle;
    DialKnob subLevelDial;
    DialKnob subXoverDial;
    DialKnob subCompDial;
    LatchButton phaseButton;
    LatchButton splitButton;
    ModuleToggle satToggle;
    SegmentSwitch typeSwitch;
    std::array<DialKnob, 3> driveDials;
    std::array<DialKnob, 3> mixDials;
    DialKnob lowMidDial;
    DialKnob midHighDial;
    DialKnob outputDial;

private:
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> dialAttachments;

public:
    float subFade = 0.0f;
    float satFade = 0.0f;
    float subMeter = 0.0f;
    float subGainReduction = 0.0f;
    std::array<float, 3> bandLevels{};
    std::array<float, 72> spectrum{};
    int dragLine = -1;
    int hoverLine = -1;

private:
    float parameterValue (const char* id) const;
    bool parameterOn (const char* id) const { return parameterValue (id) >= 0.5f; }
    juce::RangedAudioParameter* lineParameter (int line) const;
    void setHoverLine (int line);
    float scale() const { return (float) getWidth() / 1504.0f; }

    void drawSubGraph (juce::Graphics& g);
    void drawGraphPanels (juce::Graphics& g);
    juce::Rectangle<float> subGraphArea() const { return juce::Rectangle<float> (40, 82, 472, 236) * scale(); }
    void drawBandGraph (juce::Graphics& g, juce::Rectangle<float> area);
    void drawBandCrossover (juce::Graphics& g, juce::Rectangle<float> area, float x, int line, float labelHz);
    void drawMeter (juce::Graphics& g, juce::Rectangle<float> r, float amount, const juce::String& name,
                    juce::Colour colour);
    void drawBar (juce::Graphics& g, juce::Rectangle<float> r, float amount, juce::Colour colour);
    juce::RectangleList<int> liveArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioPage)
};
} // namespace tn::ui
