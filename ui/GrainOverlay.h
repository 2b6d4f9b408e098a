#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tn::ui
{
/** Film grain tiled over the whole window at a low opacity. The editor's tick picks the texture and the offsets. */
class GrainOverlay : public juce::Component
{
public:
    static constexpr float opacity = 0.06f;

    GrainOverlay();

    void paint (juce::Graphics&) override;

    /** Edge of one tile in pixels: 256 up to a 1600-pixel-wide window, growing with it beyond. */
    int tileSize() const noexcept;

    /** The current texture at the tile size with the overlay's opacity already applied to its premultiplied
        pixels, exactly as a draw at that opacity would scale them; null when there is no texture. */
    const juce::Image& faintTexture();

    int textureIndex = 0;
    int offsetX = 0;
    int offsetY = 0;
    juce::Random random { 7 };

    /** An area (own coordinates) whose grain the layer beneath draws itself, as part of its own picture. */
    juce::Rectangle<int> hole;

private:
    std::array<juce::Image, 6> faintTextures;
    int faintTile = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainOverlay)
};
} // namespace tn::ui
