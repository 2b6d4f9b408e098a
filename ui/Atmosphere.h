#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tn::ui
{
/** Decorative layer over the tab rail and the pages: rising glow particles that follow the output level and flash
    on note onsets, fading over the shown page's controls, above a level-driven veil, vignette and centre glow.
    No timer and no mouse: the editor's tick calls update(). */
class Atmosphere : public juce::Component
{
public:
    struct Particle
    {
        float x = 0.0f, y = 0.0f, size = 0.0f, drift = 0.0f, speed = 0.0f, phase = 0.0f, brightness = 0.0f;
    };

    static constexpr int numParticles = 110;

    Atmosphere();
    ~Atmosphere() override;

    /** One animation step: outputPeak is linear; quiet (bypass, tuner, manual) silences the level and onsets. */
    void update (float outputPeak, bool onset, bool quiet);

    /** How visible a particle at p is (0..1): invisible over an obstacle, fading in over the margin around it. */
    float obstacleFade (juce::Point<float> p, float margin) const;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::vector<Particle> particles;
    /** Rectangles (own coordinates) over which particles fade; written by the editor. */
    std::vector<juce::Rectangle<float>> obstacles;
    juce::Image sprite;
    juce::Image vignette;
    juce::Image glow;
    float level = 0.0f;
    float slowLevel = 0.0f;
    float shade = 0.2f;
    float flash = 0.0f;
    int tick = 0;
    juce::Random random { 2049 };

private:
    // The vignette and glow stretched to the full size once per layout, so a paint blends them without
    // resampling; the glow's copy covers only its lit part.
    juce::Image vignetteFull, glowFull;
    juce::Point<int> glowOrigin;
    juce::Rectangle<int> vignetteHole; // inside the vignette's clear middle: nothing to blend there

    void buildFullSizeLayers();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Atmosphere)
};

/** (3 - 2t) t^2 of t = clamp((x - edge0) / (edge1 - edge0), 0, 1). */
float smoothStep (float edge0, float edge1, float x) noexcept;
} // namespace tn::ui
