#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tn::ui
{
class GrainOverlay;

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

    /** Brings the picture up to date with everything invalidated so far; paint does this first. */
    void prepare();
    /** The composed picture: premultiplied ARGB, this layer's size. */
    const juce::Image& getPicture() const noexcept { return picture; }
    /** The parts of the picture composed anew since the last call (own coordinates); forgets them. */
    juce::RectangleList<int> takeChangedArea();

    /** An area (own coordinates) where the component beneath lays this layer's picture into its own buffer, so
        paint leaves it out when drawing at one pixel per unit; empty when nothing does. */
    juce::Rectangle<int> foldedArea;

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

    /** The grain overlay lying directly over this layer, or null. While set, the grain of this area is drawn as
        part of this layer's own picture (the overlay leaves the area out); `grainOrigin` is this layer's
        position in the overlay. */
    GrainOverlay* grain = nullptr;
    juce::Point<int> grainOrigin;

    /** Largest step, in colour levels, by which the veil, vignette and glow may trail their exact values before
        the whole layer is drawn anew; until then only the particles' spots are. */
    static constexpr float maxTrailLevels = 4.0f;

    /** What the full-area layers of the picture are drawn with. */
    struct Look
    {
        int veil = 0; // alpha byte of the near-black veil, 0 when not drawn
        float vignette = 0.0f, glow = 0.0f; // opacities, glow 0 when not drawn
        int grainIndex = -1, grainX = 0, grainY = 0; // grain texture and offsets, index -1 without grain
    };

private:
    // The layer is composed into one premultiplied picture that is blended once over the page: the vignette
    // and glow at full size as alpha planes, turned into pixels through a table made per look.
    juce::Image picture;
    std::vector<juce::uint16> shadeIndex; // per pixel: vignette alpha << 8 | glow alpha
    std::vector<juce::uint32> shadeTable; // per look: premultiplied pixel of every shadeIndex
    std::vector<juce::uint16> shadePairs; // the distinct values of shadeIndex
    Look tableLook;                       // the look shadeTable was made for
    Look composedLook;
    std::vector<juce::Rectangle<float>> composedObstacles;
    std::vector<juce::Rectangle<int>> composedSpots; // each particle's spot in the picture, empty when not drawn
    juce::RectangleList<int> stale;                  // parts of the picture to compose anew at the next paint
    juce::RectangleList<int> changed;                // parts composed anew since takeChangedArea
    bool wholeStale = true;

    Look currentLook();
    bool particleSpot (const Particle& p, juce::Rectangle<float>& spot, float& alpha) const;
    void buildShadePlanes();

    void compose (const juce::RectangleList<int>& area, const Look& look);
    void buildShadeTable (const Look& look);
    float trailLevels (const Look& a, const Look& b) const;
    void composeShades (juce::Rectangle<int> r);
    void composeGrain (juce::Rectangle<int> r, const Look& look);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Atmosphere)
};

/** (3 - 2t) t^2 of t = clamp((x - edge0) / (edge1 - edge0), 0, 1). */
float smoothStep (float edge0, float edge1, float x) noexcept;
} // namespace tn::ui
