#include "ui/GrainOverlay.h"

#include "ui/Theme.h"

namespace tn::ui
{
GrainOverlay::GrainOverlay() { setInterceptsMouseClicks (false, false); }

int GrainOverlay::tileSize() const noexcept
{
    return juce::roundToInt (juce::jmax ((float) getWidth() / 1600.0f, 1.0f) * 256.0f);
}

void GrainOverlay::paint (juce::Graphics& g)
{
    const auto& texture = Theme::grainTexture (textureIndex);
    if (! texture.isValid())
        return;

    const auto t = tileSize();
    g.setOpacity (0.06f);
    for (int y = -offsetY; y < getHeight(); y += t)
        for (int x = -offsetX; x < getWidth(); x += t)
            g.drawImage (texture, x, y, t, t, 0, 0, texture.getWidth(), texture.getHeight());
    g.setOpacity (1.0f);
}
} // namespace tn::ui
