/*
 * Holds the palette and the drawing helpers every page shares. FontCache, reached through
 * juce::SharedResourcePointer, loads the embedded typefaces and builds the grain textures once.
 * Glows take one of two paths: a Graphics path, which draws through the context, or a GlowCanvas
 * path, which blends premultiplied pixels straight into a page picture. Both paths reuse images
 * kept in function-local statics (tinted masks, glow sprites, the reduced chrome texture), so
 * calls must stay on one thread. Blurred text halos are white masks smoothed by repeated
 * running-sum box passes.
 */
#include "ui/Theme.h"

#include "BinaryData.h"
#include "ui/PixelBlend.h"

#include <array>
#include <cmath>
#include <vector>

namespace tn::ui::Theme
{
juce::Colour background { 0xff050505 };
juce::Colour text { 0xffdcd8d0 };
std::array<juce::Colour, 3> highlightByVoicing { juce::Colour (0xfffff8f0), juce::Colour (0xfffff8f0),
                                                 juce::Colour (0xfffff8f0) };
juce::Colour amber { 0xffffa040 };
juce::Colour dim { 0xff86837d };
juce::Colour line { 0xff2a2928 };
juce::Colour accent { 0xfff3e2d0 };
std::array<juce::Colour, 3> accentByVoicing { juce::Colour (0xfff3e2d0), juce::Colour (0xfff3e2d0),
                                              juce::Colour (0xfff3e2d0) };
juce::Colour red { 0xffe0221c };
juce::Colour chromeFallback { 0xff0d0d0d };
std::array<juce::Colour, 3> bandColours { juce::Colour (0xff9c8f82), juce::Colour (0xffd9c7b4),
                                          juce::Colour (0xfffff6ec) };
juce::Colour silver { 0xffbab6ae };
juce::Colour highlight { 0xfffff8f0 };
juce::Colour alert { 0xffff2a1a };

namespace
{
// A fixed seed makes juce::Random give the same sequence, so the grain textures are identical on
// every run.
constexpr int grainSeed = 2049;
constexpr juce::uint32 grainBright = 0xffe8d0;
constexpr float grainBrightStrength = 0.55f;

// Averaging three uniform values clusters t near 0.5, so most pixels are faint. The distance from
// 0.5 sets the alpha: values above 0.5 give a warm bright speck at 55% strength, values below give
// black. For example, 0.9, 0.8 and 0.7 give t = 0.8, d = 153, then 84 after the bright scaling.
// The six textures draw in turn from one Random, so each one differs.
juce::Image makeGrainTexture (juce::Random& random)
{
    juce::Image image (juce::Image::ARGB, FontCache::grainSize, FontCache::grainSize, true, juce::NativeImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < FontCache::grainSize; ++y)
    {
        for (int x = 0; x < FontCache::grainSize; ++x)
        {
            const auto a = random.nextFloat();
            const auto b = random.nextFloat();
            const auto c = random.nextFloat();
            const auto t = (a + b + c) / 3.0f;
            const auto bright = t > 0.5f;
            auto d = std::abs (t - 0.5f) * 2.0f * 255.0f;
            if (bright)
                d *= grainBrightStrength;
            const auto alpha = (juce::uint8) juce::jlimit (0, 255, (int) d);
            const auto colour = bright ? juce::Colour (grainBright) : juce::Colours::black;
            data.setPixelColour (x, y, colour.withAlpha (alpha));
        }
    }

    return image;
}

/** Reads the alpha of an ARGB pixel or the byte of a single-channel one. */
float readAlpha (const juce::Image::BitmapData& data, int x, int y)
{
    const auto* p = data.getPixelPointer (x, y);
    if (data.pixelFormat == juce::Image::SingleChannel)
        return (float) *p;
    return (float) reinterpret_cast<const juce::PixelARGB*> (p)->getAlpha();
}

// An ARGB pixel gets v in every channel, which is white premultiplied at alpha v; this matches the
// white that renderBlurredMask paints.
void writeAlpha (juce::Image::BitmapData& data, int x, int y, juce::uint8 v)
{
    auto* p = data.getPixelPointer (x, y);
    if (data.pixelFormat == juce::Image::SingleChannel)
        *p = v;
    else
        reinterpret_cast<juce::PixelARGB*> (p)->setARGB (v, v, v, v);
}

/** One box pass of width 2r + 1 over `count` samples spaced by `stride`, edges repeating, by running sum. */
void boxPass (const float* source, float* destination, int count, int stride, int radius)
{
    // The sum starts as the window around index 0, with out-of-range indices clamped to the edge
    // samples. Each step then adds the sample entering the window and drops the one leaving, so
    // the cost per sample does not depend on the radius. For radius 1 over [0, 3, 6], the sums run
    // 3, 9, 15 and the output is [1, 3, 5].
    const auto last = count - 1;
    const auto at = [&] (int i) { return source[juce::jlimit (0, last, i) * stride]; };
    const auto norm = 1.0f / (float) (2 * radius + 1);

    auto sum = 0.0f;
    for (int k = -radius; k <= radius; ++k)
        sum += at (k);

    for (int i = 0; i < count; ++i)
    {
        destination[i * stride] = sum * norm;
        sum += at (i + radius + 1) - at (i - radius);
    }
}

bool isDrawable (juce::Graphics& g) { return ! g.isClipEmpty(); }

/** The mask as the opaque colour at the mask's alpha (premultiplied), cut to the mask's lit part, kept per slot
    for the last mask and colour; `origin` is where the cut part sits in the mask. */
const juce::Image& tintedMask (const juce::Image& mask, juce::Colour colour, size_t slot, juce::Point<int>& origin)
{
    // Slot 0 holds the amp glow mask and slot 1 the core mask, as drawAmpGlow uses them. A slot is
    // rebuilt only when the mask's pixel data or the opaque colour changes. The colour's own alpha
    // is dropped, so strength comes from the caller's opacity.
    struct Tinted
    {
        juce::Image mask, image; // the mask is held, so its pixel data (the key) stays the same object
        juce::uint32 argb = 0;
        juce::Point<int> origin;
    };
    static std::array<Tinted, 2> kept;

    auto& entry = kept[slot];
    const auto opaque = colour.withAlpha ((juce::uint8) 255);
    if (entry.mask.getPixelData() != mask.getPixelData() || entry.argb != opaque.getARGB() || ! entry.image.isValid())
    {
        entry.mask = mask;
        entry.argb = opaque.getARGB();
        const juce::Image::BitmapData in (mask, juce::Image::BitmapData::readOnly);
        const auto alphaAt = [&in] (int x, int y)
        { return in.getPixelPointer (x, y)[in.pixelStride == 1 ? 0 : juce::PixelARGB::indexA]; };

        // The bounding box of every nonzero pixel, found by a full scan, so the tinted image
        // covers only the lit part and a blend touches fewer pixels.
        juce::Rectangle<int> lit;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x)
                if (alphaAt (x, y) != 0)
                    lit = lit.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : lit.getUnion ({ x, y, 1, 1 });
        // A mask with no lit pixel still yields a valid 1 x 1 transparent image at the mask's
        // origin.
        if (lit.isEmpty())
            lit = { 0, 0, 1, 1 };

        entry.origin = lit.getPosition();
        entry.image = juce::Image (juce::Image::ARGB, lit.getWidth(), lit.getHeight(), true);
        juce::Image::BitmapData out (entry.image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < lit.getHeight(); ++y)
            for (int x = 0; x < lit.getWidth(); ++x)
                if (const auto a = alphaAt (x + lit.getX(), y + lit.getY()); a != 0)
                    out.setPixelColour (x, y, opaque.withAlpha (a));
    }
    origin = entry.origin;
    return entry.image;
}

/** A new single-channel image whose every pixel is valueAt (x, y). */
template <typename ValueAt>
juce::Image makeMask (int w, int h, ValueAt&& valueAt)
{
    juce::Image mask (juce::Image::SingleChannel, w, h, true, juce::NativeImageType());
    juce::Image::BitmapData target (mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *target.getPixelPointer (x, y) = valueAt (x, y);
    return mask;
}
} // namespace

//==============================================================================
FontCache::FontCache()
{
    // The array order sets the indices: typeface() reaches 0..3 and monoFont() uses 4.
    const std::array<std::pair<const char*, int>, numTypefaces> fonts { {
        { BinaryData::RajdhaniLight_ttf, BinaryData::RajdhaniLight_ttfSize },
        { BinaryData::RajdhaniRegular_ttf, BinaryData::RajdhaniRegular_ttfSize },
        { BinaryData::RajdhaniMedium_ttf, BinaryData::RajdhaniMedium_ttfSize },
        { BinaryData::RajdhaniSemiBold_ttf, BinaryData::RajdhaniSemiBold_ttfSize },
        { BinaryData::ShareTechMonoRegular_ttf, BinaryData::ShareTechMonoRegular_ttfSize },
    } };

    for (size_t i = 0; i < fonts.size(); ++i)
        typefaces[i] = juce::Typeface::createSystemTypefaceFor (fonts[i].first, (size_t) fonts[i].second);

    juce::Random random (grainSeed);
    for (auto& texture : grain)
        texture = makeGrainTexture (random);
}

FontCache::~FontCache()
{
    for (auto& texture : grain)
        texture = {};
    for (auto& t : typefaces)
        t = nullptr;
}

//==============================================================================
juce::uint8 alphaByte (float alpha) noexcept
{
    // Rounds to the nearest byte: 0.5 gives 127.5, which becomes 128; values outside 0..1 clamp to
    // 0 or 255.
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f));
}

juce::Typeface::Ptr typeface (int weight)
{
    // If no other holder is alive, this builds the cache for this call alone; the returned Ptr
    // keeps the typeface alive by itself.
    juce::SharedResourcePointer<FontCache> cache;
    // The clamp stops at 3, so a weight can never reach the monospaced face at index 4.
    return cache->typefaces[(size_t) juce::jlimit (0, 3, weight)];
}

namespace
{
juce::Font makeFont (juce::Typeface::Ptr face, float height, float kerning)
{
    auto f = juce::Font (face).withHeight (juce::jmax (height, 1.0f));
    if (kerning != 0.0f)
        f.setExtraKerningFactor (kerning);
    return f;
}
} // namespace

juce::Font font (float height, int weight, float kerning)
{
    return makeFont (typeface (weight), height, kerning);
}

juce::Font monoFont (float height, float kerning)
{
    juce::SharedResourcePointer<FontCache> cache;
    return makeFont (cache->typefaces[4], height, kerning);
}

const juce::Image& grainTexture (int index)
{
    juce::SharedResourcePointer<FontCache> cache;
    const auto n = FontCache::numGrainTextures;
    // Wraps any index into 0..5: -1 % 6 is -1, plus 6 gives 5, and 5 % 6 is 5.
    return cache->grain[(size_t) (((index % n) + n) % n)];
}

//==============================================================================
void glowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
               juce::Justification justification, juce::Colour textColour, juce::Colour glowColour, float glowAlpha,
               float glowRadius)
{
    if (glowAlpha > 0.0f && glowRadius >= 1.0f)
    {
        // Three box passes of radius r spread a pixel up to 3r each way, so the mask is padded by
        // ceil(3r); a radius of 4 pads 12 pixels on each side.
        const auto pad = (int) std::ceil (3.0f * glowRadius);
        const auto rounded = juce::Rectangle<int> (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                                                   juce::roundToInt (area.getWidth()),
                                                   juce::roundToInt (area.getHeight()));
        const auto m = rounded.expanded (pad);
        // The text area moved into the mask's own coordinates, whose origin is the padded
        // rectangle's top-left.
        const auto local = area.translated ((float) -m.getX(), (float) -m.getY());

        const auto mask = renderBlurredMask (
            m,
            [&] (juce::Graphics& mg)
            {
                mg.setFont (font);
                mg.drawText (text, local, justification, false);
            },
            juce::jmax (1, juce::roundToInt (glowRadius)));

        g.setColour (glowColour.withAlpha (glowAlpha >= 1.0f ? (juce::uint8) 255 : alphaByte (glowAlpha)));
        if (isDrawable (g))
            g.drawImageTransformed (mask,
                                    juce::AffineTransform::translation ((float) m.getX(), (float) m.getY()), true);
    }

    // The text is drawn after the halo so it sits on top.
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, area, justification, false);
}

void drawRadialGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha)
{
    if (alpha <= 0.002f || radius <= 0.5f)
        return;

    const auto a = juce::jmin (alpha, 1.0f);
    // A radial gradient from the full colour at the centre to transparent at the radius, with a
    // stop at 0.35 of the way at 45% strength; alpha 0.8 gives bytes 204 at the centre and 92 at
    // the stop.
    juce::ColourGradient gradient (colour.withAlpha (alphaByte (a)), centre, colour.withAlpha ((juce::uint8) 0),
                                   { centre.x + radius, centre.y }, true);
    gradient.addColour (0.35, colour.withAlpha (alphaByte (0.45f * a)));
    g.setGradientFill (gradient);
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

namespace
{
/** An elliptical glow at full strength in a picture of its own, placed at `origin`; the last few asked are kept. */
const juce::Image& glowSprite (juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour,
                               juce::Point<int>& origin)
{
    // Up to 32 sprites are kept and replaced in turn. The key holds only the fractional part of
    // the centre, so a glow shifted by whole pixels reuses its sprite. The float fields are
    // compared exactly.
    struct Sprite
    {
        float fractionX = -1.0f, fractionY = -1.0f, radiusX = 0.0f, radiusY = 0.0f;
        juce::uint32 argb = 0;
        juce::Point<int> offset;
        juce::Image image;
    };
    static std::array<Sprite, 32> kept;
    static size_t nextToReplace = 0;

    const auto whole = juce::Point<float> (std::floor (centre.x), std::floor (centre.y));
    const auto fraction = centre - whole;
    for (const auto& sprite : kept)
        if (sprite.image.isValid() && sprite.fractionX == fraction.x && sprite.fractionY == fraction.y
            && sprite.radiusX == radiusX && sprite.radiusY == radiusY && sprite.argb == colour.getARGB())
        {
            origin = whole.toInt() + sprite.offset;
            return sprite.image;
        }

    auto& sprite = kept[nextToReplace];
    nextToReplace = (nextToReplace + 1) % kept.size();
    sprite.fractionX = fraction.x;
    sprite.fractionY = fraction.y;
    sprite.radiusX = radiusX;
    sprite.radiusY = radiusY;
    sprite.argb = colour.getARGB();
    // Leaves one pixel of margin around the ellipse. For radiusX 10.3 and a centre x of 50.25,
    // ceil gives 11, the offset is -12 and the width is 25. The local centre is 12.25 and the
    // origin is 38, so the glow lands back at 50.25.
    sprite.offset = { -(int) std::ceil (radiusX) - 1, -(int) std::ceil (radiusY) - 1 };
    sprite.image = juce::Image (juce::Image::ARGB, 2 * (int) std::ceil (radiusX) + 3, 2 * (int) std::ceil (radiusY) + 3,
                                true);
    {
        juce::Graphics g (sprite.image);
        const auto local = fraction - sprite.offset.toFloat();
        // Scaling y by radiusY / radiusX about the centre turns the circular gradient into the
        // ellipse.
        g.addTransform (juce::AffineTransform::scale (1.0f, radiusY / radiusX, local.x, local.y));
        drawRadialGlow (g, local, radiusX, colour, 1.0f);
    }
    origin = whole.toInt() + sprite.offset;
    return sprite.image;
}
} // namespace

void drawScaledGlow (juce::Graphics& g, juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour,
                     float alpha)
{
    if (alpha <= 0.002f || radiusX <= 0.5f || radiusY <= 0.5f)
        return;

    // Restores the opacity and the transform that both branches change.
    juce::Graphics::ScopedSaveState state (g);
    // Sprites are one pixel per point, so they are used only at a physical scale of 1; on other
    // displays the gradient is filled at full resolution under the same stretch.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        // The amp page draws the same glows at changing strengths many times a second: each is kept drawn at full
        // strength and blended at the strength asked for, rather than filled with its gradient anew.
        juce::Point<int> origin;
        const auto& sprite = glowSprite (centre, radiusX, radiusY, colour, origin);
        g.setOpacity (juce::jmin (alpha, 1.0f));
        g.drawImageAt (sprite, origin.x, origin.y);
        return;
    }

    g.addTransform (juce::AffineTransform::scale (1.0f, radiusY / radiusX, centre.x, centre.y));
    drawRadialGlow (g, centre, radiusX, colour, alpha);
}

void drawScaledGlow (GlowCanvas& canvas, juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour,
                     float alpha)
{
    if (alpha <= 0.002f || radiusX <= 0.5f || radiusY <= 0.5f)
        return;
    juce::Point<int> origin;
    // A canvas is always one pixel per point, so the sprite path needs no scale check.
    const auto& sprite = glowSprite (centre, radiusX, radiusY, colour, origin);
    blendImage (canvas, sprite, origin, juce::jmin (alpha, 1.0f));
}

void blendImage (GlowCanvas& canvas, const juce::Image& source, juce::Point<int> at, float opacity)
{
    const auto extra = extraAlphaFor (opacity);
    // Clips to three rectangles in page coordinates: the canvas's allowed area, the source placed
    // at `at`, and the canvas image placed at its origin.
    const auto r = canvas.area.getIntersection (source.getBounds() + at)
                       .getIntersection (canvas.image.getBounds() + canvas.origin);
    if (extra == 0 || r.isEmpty())
        return;
    jassert (source.getFormat() == juce::Image::ARGB && canvas.image.getFormat() == juce::Image::ARGB);

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (canvas.image, juce::Image::BitmapData::readWrite);
    for (int y = r.getY(); y < r.getBottom(); ++y)
        blendRun (reinterpret_cast<juce::uint32*> (out.getPixelPointer (r.getX() - canvas.origin.x, y - canvas.origin.y)),
                  reinterpret_cast<const juce::uint32*> (in.getPixelPointer (r.getX() - at.x, y - at.y)),
                  r.getWidth(), extra);
}

void drawChromeTexture (juce::Graphics& g, juce::Component& component)
{
    // Loaded once for the life of the process; if the data fails to decode, every call fills with
    // chromeFallback.
    static const juce::Image texture =
        juce::ImageCache::getFromMemory (BinaryData::chrome_jpg, BinaryData::chrome_jpgSize);

    auto* parent = component.getParentComponent();
    if (! texture.isValid() || parent == nullptr)
    {
        g.fillAll (chromeFallback);
        return;
    }

    // The bars repaint small parts of themselves many times a second: the texture is reduced to the parent's
    // width once, so each repaint is a plain copy rather than a resampled draw.
    static juce::Image reduced;
    static int reducedWidth = 0;
    const auto parentWidth = juce::jmax (parent->getWidth(), 1);
    // The texture's pixels per parent pixel: a texture 2000 wide under a parent 500 wide gives s =
    // 4, so the reduced copy is 500 wide and a quarter as tall.
    const auto s = (float) texture.getWidth() / (float) parentWidth;
    // A single reduced copy is kept, keyed only by the parent's width, and is rebuilt whenever a
    // component with a different parent width draws.
    if (reducedWidth != parentWidth || ! reduced.isValid())
    {
        const juce::Rectangle<float> area (0.0f, 0.0f, (float) texture.getWidth() / s, (float) texture.getHeight() / s);
        reduced = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt (area.getWidth())),
                               juce::jmax (1, juce::roundToInt (area.getHeight())), false);
        juce::Graphics rg (reduced);
        rg.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        rg.drawImage (texture, area);
        reducedWidth = parentWidth;
    }

    const auto b = component.getBoundsInParent();
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // The component's slice is drawn by shifting the reduced copy by its position. A component
    // reaching past the reduced copy, for example below its height, takes its source rectangle
    // from the full texture scaled by s.
    if (reduced.getBounds().contains (b))
    {
        g.drawImageAt (reduced, -b.getX(), -b.getY());
        return;
    }

    g.drawImage (texture, 0, 0, b.getWidth(), b.getHeight(), juce::roundToInt ((float) b.getX() * s),
                 juce::roundToInt ((float) b.getY() * s), juce::roundToInt ((float) b.getWidth() * s),
                 juce::roundToInt ((float) b.getHeight() * s));
}

void fillImageAlpha (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> destination,
                     juce::Colour colour)
{
    if (! image.isValid())
        return;

    // A scaled draw works over the whole clip region; narrowed to the destination it is far cheaper.
    juce::Graphics::ScopedSaveState state (g);
    g.setColour (colour);
    // reduceClipRegion returns false when nothing of the destination is visible, so the draw is
    // skipped.
    if (g.reduceClipRegion (destination.getSmallestIntegerContainer()))
        g.drawImageTransformed (image,
                                juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                    .getTransformToFit (image.getBounds().toFloat(), destination),
                                true);
}

//==============================================================================
juce::Image toBrightnessMask (const juce::Image& image)
{
    if (! image.isValid())
        return {};
    if (image.getFormat() == juce::Image::SingleChannel)
        return image;

    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    // Each value is alpha x the brightest channel / 255, rounded by the +127; red 255 at alpha 128
    // gives 128.
    return makeMask (image.getWidth(), image.getHeight(),
                     [&] (int x, int y)
                     {
                         const auto c = source.getPixelColour (x, y);
                         const auto peak = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
                         return (juce::uint8) ((c.getAlpha() * peak + 127) / 255);
                     });
}

juce::Image downscaleImage (const juce::Image& image, int width, int height)
{
    // A width or height of zero or less is treated as 1.
    const auto tw = juce::jmax (1, width), th = juce::jmax (1, height);
    auto result = image;

    // Halves while both halves stay at or above the target: 1000 x 800 to 200 x 150 steps to 500 x
    // 400 and then 250 x 200, and one resize makes 200 x 150. A smaller image skips the halving
    // and is scaled up.
    while (result.getWidth() / 2 >= tw && result.getHeight() / 2 >= th)
        result = result.rescaled (result.getWidth() / 2, result.getHeight() / 2,
                                  juce::Graphics::highResamplingQuality);

    if (result.getWidth() != tw || result.getHeight() != th)
        result = result.rescaled (tw, th, juce::Graphics::highResamplingQuality);

    return result;
}

juce::Image renderBlurredMask (juce::Rectangle<int> size, const std::function<void (juce::Graphics&)>& painter,
                               int radius)
{
    // Only the rectangle's size is used; the painter draws with its own origin at the mask's
    // top-left.
    juce::Image mask (juce::Image::SingleChannel, juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()),
                      true, juce::NativeImageType());
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        painter (g);
    }
    boxBlur (mask, radius);
    return mask;
}

void boxBlur (juce::Image& image, int radius)
{
    // An RGB image has no alpha to blur, and a radius of 0 or less leaves the image untouched.
    if (radius <= 0 || ! image.isValid() || image.getFormat() == juce::Image::RGB)
        return;

    const auto w = image.getWidth(), h = image.getHeight();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // Two float buffers of w x h; each round blurs rows from a into b and then columns from b back
    // into a, so the result always ends in a.
    std::vector<float> a ((size_t) (w * h)), b ((size_t) (w * h));

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[(size_t) (y * w + x)] = readAlpha (data, x, y);

    for (int round = 0; round < 3; ++round)
    {
        for (int y = 0; y < h; ++y)
            boxPass (a.data() + y * w, b.data() + y * w, w, 1, radius);
        for (int x = 0; x < w; ++x)
            boxPass (b.data() + x, a.data() + x, h, w, radius);
    }

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            writeAlpha (data, x, y,
                        (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (a[(size_t) (y * w + x)])));
}

//==============================================================================
juce::Image loadAmpGlowMask()
{
    return toBrightnessMask (juce::ImageCache::getFromMemory (BinaryData::amp_glow_png, BinaryData::amp_glow_pngSize));
}

// Keeps only the brightest part of the glow: brightness below 0.4 gives 0, above 0.66 gives 255,
// and in between the ramp is squared. Brightness 0.53 gives e = 0.5 and a byte of 64.
juce::Image makeGlowCoreMask (const juce::Image& glowMask)
{
    if (! glowMask.isValid())
        return {};

    const auto m = toBrightnessMask (glowMask);
    const juce::Image::BitmapData source (m, juce::Image::BitmapData::readOnly);
    return makeMask (m.getWidth(), m.getHeight(),
                     [&] (int x, int y)
                     {
                         const auto v = (float) *source.getPixelPointer (x, y) / 255.0f;
                         const auto e = juce::jlimit (0.0f, 1.0f, (v - 0.4f) / 0.26f);
                         return (juce::uint8) juce::roundToInt (e * 255.0f * e);
                     });
}

void drawAmpGlow (juce::Graphics& g, const juce::Image& glowMask, const juce::Image& coreMask, juce::Colour colour,
                  float level)
{
    if (level < 0.0f)
        return;
    level = juce::jmin (level, 1.0f);
    if (level <= 0.002f)
        return;

    // Each mask is kept tinted with its colour, so a paint blends one image at the glow's level rather than
    // building a clip from the mask's alpha over the repainted area.
    juce::Point<int> origin;
    // The glow is blended at the level given and the core, tinted 75% toward white, at 0.8 of it;
    // both keep the same origin variable, which each tintedMask call overwrites.
    if (glowMask.isValid() && isDrawable (g))
    {
        const auto& tinted = tintedMask (glowMask, colour, 0, origin);
        g.setOpacity (level);
        g.drawImageAt (tinted, origin.x, origin.y);
    }

    if (coreMask.isValid() && isDrawable (g))
    {
        const auto& tinted = tintedMask (coreMask, colour.interpolatedWith (juce::Colours::white, 0.75f), 1, origin);
        g.setOpacity (0.8f * level);
        g.drawImageAt (tinted, origin.x, origin.y);
    }
    // No saved state wraps this function, so the opacity is put back for the caller's later
    // drawing.
    g.setOpacity (1.0f);
}

void drawAmpGlow (GlowCanvas& canvas, const juce::Image& glowMask, const juce::Image& coreMask, juce::Colour colour,
                  float level)
{
    // Negative levels fall under the 0.002 test, so they return here as in the Graphics version.
    level = juce::jmin (level, 1.0f);
    if (level <= 0.002f)
        return;

    juce::Point<int> origin;
    if (glowMask.isValid())
        blendImage (canvas, tintedMask (glowMask, colour, 0, origin), origin, level);
    if (coreMask.isValid())
        blendImage (canvas, tintedMask (coreMask, colour.interpolatedWith (juce::Colours::white, 0.75f), 1, origin),
                    origin, 0.8f * level);
}
} // namespace tn::ui::Theme
