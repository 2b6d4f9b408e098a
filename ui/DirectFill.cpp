#include "ui/DirectFill.h"

#include "ui/PixelBlend.h"

#include <cmath>
#include <vector>

namespace tn::ui
{
namespace
{
/** The renderer's linear gradient for a vertical axis: its table of premultiplied colours and the table entry
    of each pixel row (the points moved by half a pixel, a fixed-point step with 12 fraction bits). */
struct VerticalRamp
{
    explicit VerticalRamp (const juce::ColourGradient& gradient)
    {
        auto g = gradient;
        g.point1 = g.point1.translated (-0.5f, -0.5f);
        g.point2 = g.point2.translated (-0.5f, -0.5f);
        last = g.createLookupTable (juce::AffineTransform(), table) - 1;
        step = juce::roundToInt ((double) ((juce::int64) last << 12) / (double) (g.point2.y - g.point1.y));
        start = juce::roundToInt (g.point1.y * (float) step);
    }

    juce::uint32 row (int y) const noexcept
    {
        return table[juce::jlimit (0, last, (y * step - start) >> 12)].getNativeARGB();
    }

    juce::HeapBlock<juce::PixelARGB> table;
    int last = 0, step = 0, start = 0;
};

/** The whole pixels of `area` and what the renderer draws for the rest, or an empty rectangle when everything
    goes through the Graphics. */
juce::Rectangle<int> wholePixels (juce::Graphics& g, juce::Rectangle<float> area, juce::Image* direct)
{
    const auto left = juce::roundToInt (std::ceil (area.getX())), top = juce::roundToInt (std::ceil (area.getY()));
    const auto inner = juce::Rectangle<int>::leftTopRightBottom (
        left, top, juce::jmax (left, juce::roundToInt (std::floor (area.getRight()))),
        juce::jmax (top, juce::roundToInt (std::floor (area.getBottom()))));
    if (direct == nullptr || inner.isEmpty() || direct->getFormat() != juce::Image::ARGB)
    {
        g.fillRect (area);
        return {};
    }

    // The partly covered edges through the renderer, which works out their coverage.
    juce::RectangleList<float> edges (area);
    edges.subtract (inner.toFloat());
    for (const auto& e : edges)
        g.fillRect (e);
    return inner;
}

/** Blends the colour `rowColour (y)` over every whole pixel of `inner` the Graphics may draw to and the caller
    allows. */
template <typename RowColour>
void blendRows (juce::Graphics& g, juce::Rectangle<int> inner, juce::Image& direct,
                const juce::RectangleList<int>& directArea, RowColour&& rowColour)
{
    juce::RectangleList<int> rows (inner.getIntersection (g.getClipBounds()).getIntersection (direct.getBounds()));
    rows.clipTo (directArea);
    if (rows.isEmpty())
        return;

    std::vector<juce::uint32> colour ((size_t) inner.getWidth());
    const juce::Image::BitmapData data (direct, juce::Image::BitmapData::readWrite);
    for (const auto& r : rows)
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            std::fill (colour.begin(), colour.begin() + r.getWidth(), rowColour (y));
            blendRun (reinterpret_cast<juce::uint32*> (data.getPixelPointer (r.getX(), y)), colour.data(), r.getWidth());
        }
}
} // namespace

void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                           juce::Image* direct, const juce::RectangleList<int>& directArea)
{
    g.setGradientFill (gradient);
    const auto vertical = std::abs (gradient.point1.x - gradient.point2.x) < 0.001f
                          && std::abs (gradient.point1.y - gradient.point2.y) >= 1.0f && ! gradient.isRadial;
    const auto inner = wholePixels (g, area, vertical ? direct : nullptr);
    if (inner.isEmpty())
        return;

    const VerticalRamp ramp (gradient);
    blendRows (g, inner, *direct, directArea, [&ramp] (int y) { return ramp.row (y); });
}

void fillRectangle (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, juce::Image* direct,
                    const juce::RectangleList<int>& directArea)
{
    g.setColour (colour);
    const auto inner = wholePixels (g, area, direct);
    if (inner.isEmpty())
        return;

    const auto pixel = colour.getPixelARGB().getNativeARGB();
    blendRows (g, inner, *direct, directArea, [pixel] (int) { return pixel; });
}
} // namespace tn::ui
