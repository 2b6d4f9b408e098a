#pragma once

#include "ui/ArtButton.h"
#include "ui/DialKnob.h"
#include "ui/ModuleToggle.h"
#include "ui/TunerDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TharnokeProcessor;

namespace tn::ui
{
/** The bar along the bottom: the controls that act on the whole output whichever page is shown (gate, output,
    tuner, smart expander) with their lamps and read-outs, and the donate button. The editor's timer calls
    update on every tick; the footer has no timer of its own. */
class Footer : public juce::Component
{
public:
    explicit Footer (TharnokeProcessor& processor);
    ~Footer() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The per-tick poll: gate lamp, output meter and lamps, tuner reading. */
    void update();

    void onGateToggle (bool on);
    void onExpanderToggle (bool on);
    void onTunerToggle (bool on);
    void onTunerDisplayClicked();
    void onDonateClicked();

    /** "OPEN" while the gate lamp is more than half lit and the gate is on, else "CLOSED". */
    juce::String gateStatusText() const;

    /** The level of the clean DI takes under the smart expander, e.g. "DI L / R  -17.82 DB". */
    juce::String diReadoutText() const;

    /** Length of the output meter's bar, 0..1 of its track; 0 at or below -48 dBFS. */
    float outputBarFraction() const;

    ModuleToggle gateToggle;
    ModuleToggle expanderToggle;
    ModuleToggle tunerToggle;
    DialKnob gateDial;
    DialKnob outputDial;
    DialKnob expanderDial;
    TunerDisplay tunerDisplay;
    ArtButton donateButton;

private:
    TharnokeProcessor& processor;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gateAttachment, outputAttachment,
        expanderAttachment;

public:
    // The lamps' animated state; only update() changes it.
    float gateLed = 0.0f;
    float outputPeakHold = 0.0f;
    float outputLedLevel = 0.0f;
    float diGlow = 0.0f;
    bool lastOutputClip = false;

private:
    float scale() const { return (float) getHeight() / 112.0f; }
    void drawLabel (juce::Graphics&, const juce::String& text, float x, float width, bool on) const;
    void drawValue (juce::Graphics&, DialKnob& dial, juce::Rectangle<float> area, juce::Justification, bool on) const;
    void paintMeter (juce::Graphics&) const;
    void paintExpanderLamps (juce::Graphics&) const;
    void paintGateLamp (juce::Graphics&) const;
    static void paintDonateButton (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footer)
};
} // namespace tn::ui
