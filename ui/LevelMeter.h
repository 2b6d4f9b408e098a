#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tn::ui
{
/** A vertical segment meter: clip lamp on top, 26 segments from -54 dB to 0 dB with a falling bar
    and a held peak, the caption and the level in dB below. The owner feeds it once per tick. */
class LevelMeter : public juce::Component
{
public:
    static constexpr int numSegments = 26;
    static constexpr float floorDb = -54.0f;

    explicit LevelMeter (juce::String caption);

    /** One tick of ballistics with the newest linear peak; repaints only when something visible moved. */
    void setLevel (float linearPeak, bool clipFlag);

    /** A linear level in dB, floored at -100 (and -100 for silence). */
    static float toDecibels (float linear) noexcept;

    /** Fractional number of lit segments for a linear level. */
    static float litSegments (float linearLevel) noexcept;

    /** Index of the segment holding the peak marker, -1 while the peak is below one segment. */
    static int peakSegment (float linearPeak) noexcept;

    /** The value text under the column: the level in dB with one decimal, "-INF" at or below -60 dB. */
    static juce::String levelText (float linearLevel);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;
    juce::String label;
    bool clip = false;
    float level = 0.0f;
    float peak = 0.0f;
    int holdCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace tn::ui
