#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tn::ui
{
/** Film grain tiled over the whole window at a low opacity. The editor's tick picks the texture and the offsets. */
class GrainOverlay : public juce::Component
{
public:
    GrainOverlay();

    void paint (juce::Graphics&) override;

    /** Edge of one tile in pixels: 256 up to a 1600-pixel-wide window, growing with it beyond. */
    int tileSize() const noexcept;

    int textureIndex = 0;
    int offsetX = 0;
    int offsetY = 0;
    juce::Random random { 7 };

private:
    // Textures resized to the tile once (wide windows), so tiling never resamples.
    std::array<juce::Image, 6> scaledTextures;
    int scaledTile = 0;

    const juce::Image& textureForTile (int tile);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainOverlay)
};
} // namespace tn::ui
