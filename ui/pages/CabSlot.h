#pragma once

#include "ui/ChoiceSelector.h"
#include "ui/DialKnob.h"
#include "ui/ModuleToggle.h"
#include "ui/PanelButton.h"
#include "ui/SegmentSwitch.h"

#include <array>
#include <memory>

class TharnokeProcessor;
class CabinetEngine;

namespace tn::ui
{
/** The panel of one cabinet slot (0 = A, the primary cab; 1 = B, the blend cab): SIM or IR, the speaker,
    enclosure and microphone models, a draggable microphone in the front and side drawings, level and pan,
    loading and clearing an impulse-response file, and the plot of the response that plays in IR mode.
    Everything is laid out on a 720-wide design scaled by the slot's width. */
class CabSlot : public juce::Component
{
public:
    CabSlot (TharnokeProcessor& processor, int index);
    ~CabSlot() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The per-tick poll: repaints the slot when what it shows changed, else animates the grille. */
    void refresh();

    void onClearIrClicked();

    bool isActive() const;
    /** Why an inactive slot is dimmed; empty while the slot is active. */
    juce::String inactiveNotice() const;
    bool isSimMode() const;
    void setParameterValue (const juce::String& parameterId, float plainValue);

    /** Drawing layout of one enclosure: its front's aspect, its height as a share of the front view,
        its drivers and whether a horn sits above them. */
    struct CabinetLayout
    {
        float aspect;
        float heightFraction;
        int columns;
        int rows;
        bool horn;
    };

    static CabinetLayout cabinetLayout (int enclosure) noexcept;

    juce::Rectangle<float> getFrontViewArea() const noexcept;
    juce::Rectangle<float> getSideViewArea() const noexcept;
    juce::Rectangle<float> getCabinetBounds() const;
    juce::Rectangle<float> getMicSpeakerBounds() const;

    /** The grille and the area its drivers share (below the horn band when there is one). */
    static juce::Rectangle<float> grilleOf (juce::Rectangle<float> cabinet) noexcept;
    static juce::Rectangle<float> driverAreaOf (juce::Rectangle<float> cabinet, const CabinetLayout&) noexcept;

    SegmentSwitch modeSwitch;
    ChoiceSelector speakerSelector;
    ChoiceSelector cabinetSelector;
    ChoiceSelector micSelector;
    DialKnob micPositionDial;
    DialKnob micDistanceDial;
    DialKnob levelDial;
    DialKnob panDial;
    PanelButton loadButton;
    PanelButton clearButton;
    ModuleToggle enableToggle;

    TharnokeProcessor& processor;
    const int index;

    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> dialAttachments;
    std::unique_ptr<juce::FileChooser> chooser;

    int dragMode = 0;
    bool hovering = false;
    juce::String lastLabel;
    float lastMicPosition = -1.0f;
    float lastMicDistance = -1.0f;
    float lastActive = -1.0f;
    float sweepPhase = 0.0f;
    int lastSpeaker = -1;
    int lastCabinet = -1;
    int lastMic = -1;
    int lastMode = -1;
    int lastRebuilds = -1; // responses the engine had built at the last refresh

    // The drawings of SIM mode.
    void drawFrontView (juce::Graphics&, juce::Rectangle<float> area);
    void drawSideView (juce::Graphics&, juce::Rectangle<float> area);
    void drawMicrophone (juce::Graphics&, juce::Point<float> centre, float size, bool sideOn);

private:
    void chooseIR();
    void onImpulseResponseChosen (const juce::FileChooser&);
    void drawImpulseResponsePlot (juce::Graphics&);
    void drawDriver (juce::Graphics&, juce::Rectangle<float> driver, float brightness, bool miked, float z);

    int slot() const noexcept { return juce::jlimit (0, 1, index); }
    const CabinetEngine& engine() const;
    float rawValue (const char* parameterId) const;
    int enclosure() const;
    float scale() const noexcept { return (float) getWidth() / 720.0f; }

    /** The ruler's zero (the cabinet's front) and its 30 cm end in the side view. */
    std::pair<float, float> rulerEnds() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabSlot)
};
} // namespace tn::ui
