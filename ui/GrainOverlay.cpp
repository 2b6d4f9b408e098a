#include "ui/GrainOverlay.h"

#include "ui/Theme.h"

namespace tn::ui
{
GrainOverlay::GrainOverlay() { setInterceptsMouseClicks (false, false); }

int GrainOverlay::tileSize() const noexcept
{
    return juce::roundToInt (juce::jmax ((float) getWidth() / 1600.0f, 1.0f) * 256.0f);
}

const juce::Image& GrainOverlay::faintTexture()
{
    const auto& texture = Theme::grainTexture (textureIndex);
    if (! texture.isValid())
        return texture;

    const auto tile = tileSize();
    if (faintTile != tile)
    {
        faintTextures = {};
        faintTile = tile;
    }

    auto& faint = faintTextures[(size_t) (((textureIndex % 6) + 6) % 6)];
    if (! faint.isValid())
    {
        // Resized to the tile once (wide windows), so tiling never resamples; scaled by the opacity the way the
        // renderer scales a source pixel in a run of full coverage (times 255 x (alpha byte + 1) / 256, shifted
        // down by 8), so drawing it opaque gives the very pixels a faint draw would.
        faint = texture.getWidth() == tile && texture.getHeight() == tile
                    ? texture.createCopy()
                    : texture.rescaled (tile, tile, juce::Graphics::mediumResamplingQuality);
        const auto factor = (255u * ((juce::uint32) Theme::alphaByte (opacity) + 1)) >> 8;
        juce::Image::BitmapData data (faint, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < data.height; ++y)
        {
            auto* p = reinterpret_cast<juce::uint32*> (data.getLinePointer (y));
            for (int x = 0; x < data.width; ++x)
            {
                const auto v = p[x];
                const auto rb = ((v & 0x00ff00ffu) * factor >> 8) & 0x00ff00ffu;
                const auto ag = (((v >> 8) & 0x00ff00ffu) * factor >> 8) & 0x00ff00ffu;
                p[x] = rb | (ag << 8);
            }
        }
    }
    return faint;
}

void GrainOverlay::paint (juce::Graphics& g)
{
    const auto& texture = faintTexture();
    if (! texture.isValid())
        return;

    if (! hole.isEmpty())
        g.excludeClipRegion (hole);

    const auto t = tileSize();
    for (int y = -offsetY; y < getHeight(); y += t)
        for (int x = -offsetX; x < getWidth(); x += t)
            g.drawImageAt (texture, x, y);
}
} // namespace tn::ui
