/*
 * Keeps a page's drawn image as a CachedComponentImage. At one pixel per unit it also keeps a
 * second, opaque image with the atmosphere's picture blended over it, so the window copies a
 * single image. invalidate collects dirty page areas; paint redraws only those into content
 * through drawContent, gathers the atmosphere's changed area, and blends only the union of both
 * into shown through layOver. While drawContent runs at scale one, targetOf and copyIntoContent
 * let the page write into content directly. At other scales content is drawn downscaled and shown
 * is left empty.
 */
#include "ui/pages/PageBuffer.h"

#include "ui/Atmosphere.h"
#include "ui/PaintsPastBounds.h"
#include "ui/PixelBlend.h"

#include <optional>

namespace tn::ui
{
PageBuffer::PageBuffer (juce::Component& page, Atmosphere& o) : owner (page), overlay (o) {}

PageBuffer::~PageBuffer() = default;

bool PageBuffer::invalidateAll()
{
    invalid = owner.getLocalBounds();
    return true;
}

bool PageBuffer::invalidate (const juce::Rectangle<int>& area)
{
    // Areas are in page coordinates and accumulate until the next paint draws them.
    invalid.add (area);

    // An area that reaches a child's glow but not the child would be drawn without the glow.
    for (auto* child : owner.getChildren())
        if (const auto* reaching = dynamic_cast<const PaintsPastBounds*> (child);
            reaching != nullptr && child->isVisible() && ! child->getBounds().intersects (area)
            && (reaching->paintedArea() + child->getPosition()).intersects (area))
            invalid.add (child->getBounds());
    return true;
}

void PageBuffer::releaseResources()
{
    content = {};
    shown = {};
    // The emptied image and zero scale make the next paint allocate afresh and redraw the whole
    // page.
    scale = 0.0f;
}

void PageBuffer::drawContent (float pixelScale)
{
    juce::Graphics g (content);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    // An invalid area lying wholly outside the image leaves nothing to draw.
    if (! g.reduceClipRegion (invalid))
        return;

    drawingArea = invalid;
    // Direct writes are offered only at one pixel per unit, where drawingArea's page coordinates
    // are also content's pixel coordinates.
    drawing = pixelScale == 1.0f;
    // Draws the page and its children clipped to the invalid area; the page's own paint may reach
    // content through targetOf or copyIntoContent meanwhile.
    owner.paintEntireComponent (g, true);
    drawing = false;
    drawingArea.clear();
}

void PageBuffer::paint (juce::Graphics& g)
{
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    // Example: at scale 2, a 752 by 500 page keeps a 1504 by 1000 content image and no shown
    // image.
    const auto folded = pixelScale == 1.0f;
    const juce::Rectangle<int> imageBounds (juce::roundToInt ((float) bounds.getWidth() * pixelScale),
                                            juce::roundToInt ((float) bounds.getHeight() * pixelScale));
    if (imageBounds.isEmpty())
        return;

    // A change of size or scale reallocates the images, discards what they held and marks the
    // whole page for drawing.
    if (content.getBounds() != imageBounds || pixelScale != scale)
    {
        content = juce::Image (juce::Image::ARGB, imageBounds.getWidth(), imageBounds.getHeight(), true,
                               juce::SoftwareImageType());
        shown = folded ? juce::Image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true,
                                      juce::SoftwareImageType())
                       : juce::Image();
        scale = pixelScale;
        invalid = bounds;
    }

    if (! folded)
    {
        // Kept alone, at the display's scale; the atmosphere draws itself over it.
        if (! invalid.isEmpty())
            drawContent (pixelScale);
        invalid.clear();
        // Drawn back at 1/scale so the high-resolution image fills the page's logical area.
        g.drawImageTransformed (content, juce::AffineTransform::scale (1.0f / pixelScale), false);
        return;
    }

    // What the atmosphere composed anew, then what the page draws anew: both must be laid over again.
    const auto overlayOffset = overlay.getPosition() - owner.getPosition();
    // The atmosphere is prepared before its changed area is taken; the area is then shifted into
    // page coordinates by the difference between the two components' positions.
    overlay.prepare();
    auto changed = overlay.takeChangedArea();
    changed.offsetAll (overlayOffset);
    unlaid.add (changed);

    if (! invalid.isEmpty())
    {
        // Content is redrawn before the blending, so the rows laid over read the fresh page
        // pixels.
        drawContent (pixelScale);
        unlaid.add (invalid);
        invalid.clear();
    }

    // Parts of the atmosphere's change that fall outside the page are dropped.
    unlaid.clipTo (bounds);
    // A hidden atmosphere, or one without a picture, gives an empty area, so every row is laid
    // over with nothing above it.
    const auto overlayArea = overlay.isVisible() && overlay.getPicture().isValid()
                                 ? overlay.getPicture().getBounds() + overlayOffset
                                 : juce::Rectangle<int>();
    for (const auto& r : unlaid)
        layOver (r, overlayArea);
    unlaid.clear();

    // shown has the page's logical size, so it is copied unscaled.
    g.drawImageAt (shown, 0, 0);
}

PageBuffer::Target PageBuffer::targetOf (juce::Component& page)
{
    // Outside drawContent, or at a scale other than one, the target holds a null image.
    if (auto* buffer = dynamic_cast<PageBuffer*> (page.getCachedComponentImage()); buffer != nullptr && buffer->drawing)
        return { &buffer->content, buffer->drawingArea };
    return {};
}

bool PageBuffer::copyIntoContent (const juce::Image& picture)
{
    // Nothing is copied unless the page is being drawn at one pixel per unit and the picture is
    // RGB and exactly content's size.
    if (! drawing || picture.getFormat() != juce::Image::RGB || picture.getBounds() != content.getBounds())
        return false;

    const juce::Image::BitmapData in (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (content, juce::Image::BitmapData::writeOnly);
    for (auto r : drawingArea)
    {
        // Drawing areas may reach past the page, so each is cut to the image before its rows are
        // converted.
        r = r.getIntersection (content.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            copyRgbToArgb (reinterpret_cast<juce::uint32*> (out.getPixelPointer (r.getX(), y)),
                           in.getPixelPointer (r.getX(), y), r.getWidth());
    }
    return true;
}

void PageBuffer::layOver (juce::Rectangle<int> r, juce::Rectangle<int> overlayArea)
{
    const auto width = (size_t) r.getWidth();
    // The buffers grow to the widest row seen so far and are never shrunk. clear holds zero pixels
    // and is passed as the row above wherever the atmosphere's picture does not reach.
    if (scratch.size() < width)
    {
        scratch.resize (width);
        clear.assign (width, 0u);
    }

    const juce::Image::BitmapData under (content, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (shown, juce::Image::BitmapData::writeOnly);
    const auto covered = r.getIntersection (overlayArea);
    std::optional<juce::Image::BitmapData> over;
    // The atmosphere's pixels are locked only when this rectangle meets its picture.
    if (! covered.isEmpty())
        over.emplace (overlay.getPicture(), juce::Image::BitmapData::readOnly);

    // Each row in up to three runs: before, over and after the atmosphere's picture.
    for (int y = r.getY(); y < r.getBottom(); ++y)
    {
        const auto run = [&] (int x0, int x1, const juce::uint32* above)
        {
            if (x1 > x0)
                blendRunToRgb (out.getPixelPointer (x0, y),
                               reinterpret_cast<const juce::uint32*> (under.getPixelPointer (x0, y)), above, x1 - x0,
                               scratch.data());
        };
        // Example: r spanning x 0 to 100 with covered spanning 30 to 60 gives runs 0–30 and 60–100
        // over clear and 30–60 over the picture; an empty run is skipped.
        const auto inside = over.has_value() && y >= covered.getY() && y < covered.getBottom();
        if (! inside)
        {
            run (r.getX(), r.getRight(), clear.data());
            continue;
        }
        run (r.getX(), covered.getX(), clear.data());
        // The picture is read in its own coordinates, covered's origin less overlayArea's: with
        // the picture at x 40 and covered starting at 50, the run reads from column 10.
        run (covered.getX(), covered.getRight(),
             reinterpret_cast<const juce::uint32*> (
                 over->getPixelPointer (covered.getX() - overlayArea.getX(), y - overlayArea.getY())));
        run (covered.getRight(), r.getRight(), clear.data());
    }
}
} // namespace tn::ui
