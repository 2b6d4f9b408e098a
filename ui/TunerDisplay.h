#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tn::ui
{
/** The tuner's read-out in the footer: a 41-segment strip with a lit needle, the note in a large glowing face,
    the cents and the frequency. It shows whatever state its owner hands it each tick, eases the needle and the
    in-tune glow itself and reports clicks; it owns no parameter. */
class TunerDisplay : public juce::Component
{
public:
    struct State
    {
        bool active = false;   // tuner switched on
        bool hasPitch = false; // a reading is valid
        juce::String note;     // e.g. "E1"
        float cents = 0.0f;
        float hz = 0.0f;
    };

    static constexpr int numSegments = 41;
    static constexpr int centreSegment = 20;
    static constexpr float inTuneCents = 3.0f;

    TunerDisplay();
    ~TunerDisplay() override;

    /** Called by the owner on every editor tick; repaints only when something visible changed. */
    void setState (const State& s);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;

    /** The cents read-out: one decimal, "+" above +0.05; a reading that would round to minus zero reads "0.0". */
    static juce::String centsText (float cents);

    /** The frequency read-out, e.g. "41.2 HZ". */
    static juce::String hertzText (float hz);

    /** The caption in the middle while there is no pitch to show. */
    static juce::String idleText (bool active);

    /** Needle position on the strip (0..40) for a displayed cents value. */
    static float needlePosition (float displayedCents);

    /** Brightness 0..1 of segment i with the needle at position z. */
    static float segmentLight (int segment, float z);

    static bool isInTune (bool showPitch, float cents) { return showPitch && std::abs (cents) < inTuneCents; }

    const State& getState() const noexcept { return state; }
    float getDisplayedCents() const noexcept { return displayedCents; }
    float getGlow() const noexcept { return glow; }

private:
    void paintStrip (juce::Graphics&, float w, float h, bool showPitch);
    void paintReading (juce::Graphics&, float w, float h, bool inTune);

    State state;
    float displayedCents = 0.0f;
    float glow = 0.0f;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerDisplay)
};
} // namespace tn::ui
