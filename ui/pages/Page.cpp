/*
 * Draws the pages' shared background and maps their design frame onto the component. On paint, the
 * artwork, the theme fill and the subclass's drawBackground hook are rendered once into an RGB
 * image at the display's physical pixel size. That image is reused until the size or scale
 * changes, or until resized or invalidateBackground drops it; paintOverlay is then drawn live
 * above it. While the page is being drawn into its PageBuffer, the cached image is copied straight
 * into the buffer instead of being drawn. The mapping helpers, the bypass query and the panel and
 * tag painters serve the subclasses.
 */
#include "ui/pages/Page.h"

#include "engine/TharnokeProcessor.h"
#include "ui/Theme.h"
#include "ui/pages/PageBuffer.h"

namespace tn::ui
{
// A null artworkData leaves artwork invalid, and renderBackground then fills only the theme
// colour.
Page::Page (TharnokeProcessor& p, float top, float height, float left, float width, const void* artworkData,
            int artworkSize)
    : processor (p), artworkFrame { top, height, left, width }
{
    if (artworkData != nullptr)
        artwork = juce::ImageCache::getFromMemory (artworkData, artworkSize);
    // Opaque holds because renderBackground fills every pixel with Theme::background before
    // anything else is drawn.
    setOpaque (true);
}

Page::~Page()
{
    cachedBackground = {};
    artwork = {};
}

//==============================================================================
void Page::paint (juce::Graphics& g)
{
    // The theme colours are static and shared, so each paint takes the processor's current ones
    // before any drawing, a background render included, reads them.
    Theme::accent = processor.accentColour;
    Theme::highlight = processor.highlightColour;

    // Scales below 1 are raised to 1, so the cache is never smaller than the page's logical size,
    // and each side is at least one pixel. Example: a 752 by 500 page at scale 1.5 caches a 1128
    // by 750 image.
    const auto p = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto cw = juce::jmax (1, juce::roundToInt ((float) getWidth() * p));
    const auto ch = juce::jmax (1, juce::roundToInt ((float) getHeight() * p));

    // The background is rendered again on any change of pixel size or scale, or after resized or
    // invalidateBackground has dropped the cache; otherwise the kept image is reused.
    if (! cachedBackground.isValid() || cachedBackground.getWidth() != cw || cachedBackground.getHeight() != ch
        || cachedScale != p)
        renderBackground (cw, ch, p);

    // Into the page's own buffer the background is copied directly, without the renderer's clipping work.
    auto* buffer = dynamic_cast<PageBuffer*> (getCachedComponentImage());
    // With an empty clip nothing is drawn. copyIntoContent declines unless the buffer is drawing
    // at one pixel per unit with an image of matching size; the image is then drawn scaled into
    // the local bounds instead.
    if (! g.isClipEmpty() && (buffer == nullptr || ! buffer->copyIntoContent (cachedBackground)))
        g.drawImage (cachedBackground, getLocalBounds().toFloat());

    // The overlay comes after the background so it lies above it.
    paintOverlay (g);
}

void Page::renderBackground (int cw, int ch, float pixelScale)
{
    // RGB without alpha suits the opaque page, and it is the one format
    // PageBuffer::copyIntoContent accepts.
    cachedBackground = juce::Image (juce::Image::RGB, cw, ch, true);
    cachedScale = pixelScale;

    juce::Graphics g (cachedBackground);
    // Maps logical coordinates onto the pixel image, so drawBackground draws in page units at the
    // display's resolution.
    g.addTransform (juce::AffineTransform::scale ((float) cw / (float) juce::jmax (getWidth(), 1),
                                                  (float) ch / (float) juce::jmax (getHeight(), 1)));
    g.fillAll (Theme::background);

    if (artwork.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The artwork is first downscaled to the exact pixel size, then stretched over the full
        // page bounds.
        g.drawImage (Theme::downscaleImage (artwork, cw, ch), getLocalBounds().toFloat());
    }

    drawBackground (g);
}

void Page::resized()
{
    // Only dropped here: the next paint renders it at the new size, after layoutControls has
    // placed the children.
    cachedBackground = {};
    layoutControls();
}

void Page::invalidateBackground()
{
    cachedBackground = {};
    repaint();
}

std::vector<juce::Rectangle<float>> Page::obstacleBounds()
{
    std::vector<juce::Rectangle<float>> result;
    // Bounds come out in page coordinates because each child's position is relative to the page;
    // hidden children are left out.
    for (auto* child : getChildren())
        if (child->isVisible())
            result.push_back (child->getBounds().toFloat());
    return result;
}

//==============================================================================
juce::Point<float> Page::artworkToLocal (float ax, float ay) const
{
    // X is offset by left and y by top, then each is divided by the frame's extent and scaled to
    // the page. Example: top 100, height 1000 and a page 500 high put ay 600 at y 250.
    return { (ax + artworkFrame.left) / artworkFrame.width * (float) getWidth(),
             (ay - artworkFrame.top) / artworkFrame.height * (float) getHeight() };
}

juce::Rectangle<float> Page::artworkBoundsCentred (float ax, float ay, float w, float h) const
{
    // Both sides use the horizontal factor, so the box keeps its design proportions even when the
    // page's aspect differs from the frame's.
    const auto k = (float) getWidth() / artworkFrame.width;
    return juce::Rectangle<float> (w * k, h * k).withCentre (artworkToLocal (ax, ay));
}

juce::Rectangle<float> Page::artworkBoundsBetween (float x1, float y1, float x2, float y2) const
{
    // The rectangle spans the two mapped points whichever order the corners come in.
    return { artworkToLocal (x1, y1), artworkToLocal (x2, y2) };
}

void Page::placeAtArtwork (juce::Component& c, float ax, float ay, float size) const
{
    // The side stays exact until rounding, and the origin is rounded from the exact centre less
    // half the exact side, so the component's centre stays close to the mapped point.
    const auto exact = (float) getWidth() / artworkFrame.width * size;
    const auto n = juce::roundToInt (exact);
    const auto centre = artworkToLocal (ax, ay);
    c.setBounds (juce::roundToInt (centre.x - exact / 2.0f), juce::roundToInt (centre.y - exact / 2.0f), n, n);
}

bool Page::isBypassed() const
{
    // Values of 0.5 and above count as bypassed.
    return processor.parameters.getRawParameterValue ("bypass")->load() >= 0.5f;
}

//==============================================================================
void Page::drawUnitPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title,
                          const juce::String& plate, bool lit) const
{
    // Every measure below is in units of a 1504-wide page. At 752 wide, s is 0.5, so the screws
    // sit 6 pixels in from each corner and are 4 pixels across.
    const auto s = (float) getWidth() / 1504.0f;
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1a19), x, y, juce::Colour (0xff0b0b0b), x, y + h,
                                             false));
    g.fillRect (r);

    g.setColour (juce::Colours::black);
    g.drawRect (r, 2.0f * s);
    g.setColour (juce::Colour (0xcc3c3a37));
    g.drawRect (r.reduced (2.0f * s), 1.0f);

    // Each screw is moved 12 units from its corner towards the panel's centre; the sign of each
    // offset depends on which side of the centre the corner lies.
    for (const auto corner : { r.getTopLeft(), r.getTopRight(), r.getBottomLeft(), r.getBottomRight() })
    {
        const auto c = corner + juce::Point<float> (corner.x < r.getCentreX() ? 12.0f * s : -12.0f * s,
                                                    corner.y < r.getCentreY() ? 12.0f * s : -12.0f * s);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5856), c.x - 3.0f * s, c.y - 3.0f * s,
                                                 juce::Colour (0xff121212), c.x + 3.0f * s, c.y + 3.0f * s, false));
        g.fillEllipse (c.x - 4.0f * s, c.y - 4.0f * s, 8.0f * s, 8.0f * s);
        g.setColour (juce::Colour (0xcc000000));
        g.drawLine (c.x - 2.5f * s, c.y - 2.5f * s, c.x + 2.5f * s, c.y + 2.5f * s, s);
    }

    // An unlit title drops to the dim colour with zero glow. The width is floored at zero for
    // panels narrower than the margins.
    Theme::glowText (g, title, { x + 58.0f * s, y + 16.0f * s, juce::jmax (w - 82.0f * s, 0.0f), 40.0f * s },
                     Theme::font (24.0f * s, 3, 0.28f), juce::Justification::centredLeft,
                     lit ? Theme::text : Theme::dim, Theme::accent, lit ? 0.45f : 0.0f, 6.0f * s);

    g.setFont (Theme::monoFont (10.0f * s, 0.2f));
    g.setColour (Theme::dim.withAlpha ((juce::uint8) 0xb2));
    g.drawText (plate, juce::Rectangle<float> (x + 24.0f * s, y + 16.0f * s, w - 48.0f * s, 40.0f * s),
                juce::Justification::centredRight, false);

    g.setColour (Theme::line.brighter (0.15f));
    // A one-pixel divider under the header, left unscaled so it stays a hairline.
    g.fillRect (x + 24.0f * s, y + 62.0f * s, w - 48.0f * s, 1.0f);

    if (lit)
    {
        // The lit bar covers 22% of the inner width: a translucent band 9 units tall with a solid
        // 3-unit stripe centred in it.
        const auto barWidth = 0.22f * (w - 48.0f * s);
        g.setColour (Theme::accent.withAlpha ((juce::uint8) 0x40));
        g.fillRect (x + 24.0f * s, y + 58.0f * s, juce::jmax (barWidth, 0.0f), 9.0f * s);
        g.setColour (Theme::accent);
        g.fillRect (x + 24.0f * s, y + 61.0f * s, barWidth, 3.0f * s);
    }
}

void Page::drawValueTag (juce::Graphics& g, const juce::String& text, juce::Point<float> anchor, float size) const
{
    const auto font = Theme::monoFont (0.62f * size, 0.04f);
    // Padding of 0.9 times the height is shared between both sides of the text.
    const auto bw = font.getStringWidthFloat (text) + 0.9f * size;

    auto bx = anchor.x - bw / 2.0f;
    // The box is clamped to a 2-pixel margin at both edges, and the left margin wins when the tag
    // is wider than the page. Example: page 300 wide, bw 80, anchor x 280: bx 240 becomes 218.
    bx = bx < 2.0f ? 2.0f : juce::jmin (bx, juce::jmax ((float) getWidth() - bw - 2.0f, 2.0f));
    const juce::Rectangle<float> box (bx, anchor.y - size / 2.0f, bw, size);

    g.setColour (juce::Colour (0xf0090807));
    g.fillRect (box);
    g.setColour (Theme::accent.withAlpha ((juce::uint8) 0xd9));
    g.drawRect (box, 1.0f);
    g.setColour (Theme::accent);
    // A 2-pixel accent strip marks the tag's left edge.
    g.fillRect (box.withWidth (2.0f));
    g.setColour (Theme::highlight);
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, false);
}
} // namespace tn::ui
