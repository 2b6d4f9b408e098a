#pragma once

#include "ui/DialKnob.h"
#include "ui/JackControl.h"
#include "ui/LevelMeter.h"
#include "ui/MiniButton.h"
#include "ui/Theme.h"
#include "ui/VoicingSwitch.h"
#include "ui/pages/Page.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tn::ui
{
/** The AMP page: the head drawn as a picture, its eight knobs, voicing lamps and input jack on their printed
    seats, auto-gain and limiter buttons with their locks, the IN / OUT meters, and the head's glow, which
    breathes with the amp's output, drive, low end and note onsets. */
class AmpPage : public Page
{
public:
    /** The design frame over the amp picture: 3548 x 1472 units from picture y 190. */
    static constexpr float frameTop = 190.0f, frameHeight = 1472.0f, frameLeft = 0.0f, frameWidth = 3548.0f;

    explicit AmpPage (TharnokeProcessor& processor);
    ~AmpPage() override;

    void refresh() override;
    std::vector<juce::Rectangle<float>> obstacleBounds() override;
    void layoutControls() override;
    void paintOverlay (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    /** Not bypassed, tuner off, amp on: the level-driven glows follow the signal. */
    bool isActive() const;

    /** How present the glows are: the eased amp switch, down to 30 % while the whole plug-in is bypassed. */
    float presence() const;

    /** "+3.5 dB", "-2.0 dB", "0.0 dB". */
    static juce::String inputGainText (float gainDb);

    /** The limiter readout under LIMIT and whether it is lit (reducing) rather than dim. */
    struct LimiterReadout
    {
        juce::String text;
        bool lit;
    };
    static LimiterReadout limiterReadout (bool limiterOn, float reductionDb);

    /** The value tag of a touched knob: its value text, and on COMP the compressor's reduction while it works. */
    juce::String knobTagText (int index);

    /** Fractional number of lit gain-reduction segments (eight for 12 dB). */
    static float gainReductionSegments (float reductionDb) noexcept;

    /** Artwork x of each knob, in panel order; every knob sits at y 986. */
    static float knobArtworkX (int index) noexcept;

    std::array<DialKnob, 8> dials;
    VoicingSwitch voicingSwitch;
    JackControl inputJack;
    MiniButton autoButton;
    MiniButton inputLockButton;
    MiniButton limitButton;
    MiniButton limitLockButton;
    LevelMeter inputMeter;
    LevelMeter outputMeter;

private:
    void onVoicingChanged();
    void onInputJackChanged();
    void onAutoGainClicked();
    void onMeterClicked();

    float parameterValue (const char* id) const;
    bool parameterOn (const char* id) const { return parameterValue (id) >= 0.5f; }
    template <typename Target>
    void drawGlows (Target& target, float presenceLevel);
    void paintGlows (juce::Graphics& g, float presenceLevel);
    void drawGainReduction (juce::Graphics& g, float presenceLevel);
    juce::RectangleList<int> glowArea() const;

    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 8> dialAttachments;
    juce::Image glowMask;
    juce::Image scaledGlowMask;
    juce::Image glowCoreMask;
    juce::RectangleList<int> liveArea; // what paintOverlay changes while the glows breathe

public:
    // Animation state, eased once per tick by refresh().
    float ampOnLevel = 0.0f;
    float ampGlow = 0.0f;
    float onsetFlash = 0.0f;
    float lowGlow = 0.0f;
    float flicker = 0.0f;
    float driveGlow = 0.0f;
    float compGlow = 0.0f;

private:
    int lastOnsetCount = 0;
    bool onsetSeen = false;
    bool animating = true;
    float refreshedPresence = 0.0f; // presence() as the last refresh saw it
    std::uint64_t randomState = 84;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpPage)
};
} // namespace tn::ui
