#include "ui/GrainOverlay.h"

#include "ui/Theme.h"

namespace tn::ui
{
GrainOverlay::GrainOverlay() { setInterceptsMouseClicks (false, false); }

int GrainOverlay::tileSize() const noexcept
{
    return juce::roundToInt (juce::jmax ((float) getWidth() / 1600.0f, 1.0f) * 256.0f);
}

const juce::Image& GrainOverlay::textureForTile (int tile)
{
    const auto& texture = Theme::grainTexture (textureIndex);
    if (! texture.isValid() || (texture.getWidth() == tile && texture.getHeight() == tile))
        return texture;

    if (scaledTile != tile)
    {
        scaledTextures = {};
        scaledTile = tile;
    }
    auto& scaled = scaledTextures[(size_t) (((textureIndex % 6) + 6) % 6)];
    if (! scaled.isValid())
        scaled = texture.rescaled (tile, tile, juce::Graphics::mediumResamplingQuality);
    return scaled;
}

void GrainOverlay::paint (juce::Graphics& g)
{
    const auto t = tileSize();
    const auto& texture = textureForTile (t);
    if (! texture.isValid())
        return;

    g.setOpacity (0.06f);
    for (int y = -offsetY; y < getHeight(); y += t)
        for (int x = -offsetX; x < getWidth(); x += t)
            g.drawImageAt (texture, x, y);
    g.setOpacity (1.0f);
}
} // namespace tn::ui
