/*
 * Draws an animated ambience layer whose look follows the audio: a dark veil, a vignette, a warm
 * glow, drifting particles and a grain texture. update() runs once per tick with the output peak.
 * It eases the levels, moves the particles, and marks either the whole area or just the particles'
 * old and new spots as stale. paint() calls prepare(), which composes only the stale parts into a
 * cached software picture and then draws it. The vignette and glow are stored per pixel as a
 * 16-bit pair of alphas, so a new look only refills table entries for pairs the picture holds.
 * Composed areas collect in changed until takeChangedArea() hands them over.
 */
#include "ui/Atmosphere.h"

#include "ui/GrainOverlay.h"
#include "ui/PixelBlend.h"
#include "ui/Theme.h"

#include <cmath>

namespace tn::ui
{
namespace
{
// Side in pixels of the square particle sprite.
constexpr int spriteSize = 32;
// Colours are RGB only; each shade image supplies the alpha per pixel.
constexpr juce::uint32 particleColour = 0xfff4e6;
constexpr juce::uint32 veilColour = 0x020202;
constexpr juce::uint32 glowColour = 0xf3e2d0;
constexpr float twoPi = 6.2831855f;
// Above this many stale or changed rectangles, redrawing everything is used instead.
constexpr int maxStaleSpots = 1000;

/** An image of w x h whose every pixel gets `colour` at the alpha shape(nx, ny) returns (0..1). */
template <typename Shape>
juce::Image makeShadeImage (int w, int h, juce::uint32 colour, Shape&& shape)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            data.setPixelColour (px, py, juce::Colour (colour).withAlpha (Theme::alphaByte (shape (px, py))));
    return image;
}
/** The veil, then the vignette at alpha v, then the glow at alpha l, each laid over the one before, as one
    premultiplied pixel. */
juce::uint32 shadePixel (const Atmosphere::Look& look, int v, int l) noexcept
{
    // The veil colour has equal channels, so its low byte serves as the level for red, green and
    // blue.
    constexpr float veilLevel = (float) (veilColour & 0xff);
    constexpr float glowRed = (float) ((glowColour >> 16) & 0xff), glowGreen = (float) ((glowColour >> 8) & 0xff),
                    glowBlue = (float) (glowColour & 0xff);
    const auto veil = (float) look.veil / 255.0f;
    // The vignette covers what the veil leaves: veil 0.2, vignette 0.5 and v 255 give 0.2 + 0.8 *
    // 0.5 = 0.6.
    const auto dark = veil + (1.0f - veil) * look.vignette * (float) v / 255.0f;
    const auto lit = look.glow * (float) l / 255.0f;
    const auto under = 1.0f - lit;
    const auto byte = [] (float x) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (x)); };
    // Glow over the darkening: with lit 0.1 and dark 0.6, alpha is 255 * (0.1 + 0.9 * 0.6), which
    // is about 163.
    return juce::PixelARGB (byte (255.0f * (lit + under * dark)), byte (glowRed * lit + under * veilLevel * dark),
                            byte (glowGreen * lit + under * veilLevel * dark),
                            byte (glowBlue * lit + under * veilLevel * dark))
        .getNativeARGB();
}

/** Largest step two premultiplied pixels can make in what they are laid over: per channel the colour step over
    black, or the colour step less the alpha step over white, whichever is larger. */
int pixelStep (juce::uint32 a, juce::uint32 b) noexcept
{
    const auto step = [a, b] (int shift) { return (int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff); };
    const auto alpha = step (24);
    auto most = 0;
    for (const auto shift : { 0, 8, 16 })
        most = juce::jmax (most, std::abs (step (shift)), std::abs (step (shift) - alpha));
    return most;
}
} // namespace

float smoothStep (float edge0, float edge1, float x) noexcept
{
    // Clamped Hermite curve 3t² - 2t³; x halfway between the edges gives 0.5.
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return (3.0f - 2.0f * t) * t * t;
}

Atmosphere::Atmosphere()
{
    particles.resize ((size_t) numParticles);
    for (auto& p : particles)
    {
        p.x = random.nextFloat();
        p.y = random.nextFloat();
        const auto r3 = random.nextFloat();
        const auto r4 = random.nextFloat();
        // The product of two uniforms favours small sizes; size stays in 0.25..1.
        p.size = 0.25f + 0.75f * r3 * r4;
        // Drift is within ±3e-4 and rise speed within 6e-4..2e-3 of the height per tick, before
        // scaling in update().
        p.drift = (random.nextFloat() - 0.5f) * 6e-4f;
        p.speed = 6e-4f + random.nextFloat() * 0.0014f;
        p.phase = random.nextFloat() * twoPi;
        p.brightness = 0.0f;
    }

    sprite = makeShadeImage (spriteSize, spriteSize, particleColour,
                             [] (int px, int py)
                             {
                                 const auto half = spriteSize / 2.0f;
                                 const auto dx = (px + 0.5f - half) / half, dy = (py + 0.5f - half) / half;
                                 const auto d = std::sqrt (dx * dx + dy * dy);
                                 if (d >= 1.0f)
                                     return 0.0f;
                                 const auto u = 1.0f - d;
                                 // At the centre the curve exceeds 1 and is capped. At half
                                 // radius, u = 0.5 gives 0.85 * 0.0625 + 0.3 * 0.25, about 0.13.
                                 return juce::jmin (0.85f * u * u * u * u + 0.3f * u * u, 1.0f);
                             });

    // A pure overlay: clicks pass through to what is underneath.
    setInterceptsMouseClicks (false, false);
}

Atmosphere::~Atmosphere() = default;

void Atmosphere::resized()
{
    // Shades are computed at a sixth of the size (at least 8 pixels) and stretched later; 1200 x
    // 600 gives 200 x 100.
    const auto w = juce::jmax (getWidth() / 6, 8), h = juce::jmax (getHeight() / 6, 8);
    const auto normalised = [w, h] (int px, int py)
    { return juce::Point<float> ((px + 0.5f) / (float) w - 0.53f, (py + 0.5f) / (float) h); };

    vignette = makeShadeImage (w, h, veilColour,
                               [&] (int px, int py)
                               {
                                   const auto n = normalised (px, py);
                                   const auto r = std::hypot ((n.y - 0.45f) / 0.72f, n.x / 0.62f);
                                   // Elliptical distance from a centre at 45 % height. The
                                   // vignette begins at r 0.55 and reaches its full 0.85 at r
                                   // 1.25.
                                   return 0.85f * smoothStep (0.55f, 1.25f, r);
                               });
    glow = makeShadeImage (w, h, glowColour,
                           [&] (int px, int py)
                           {
                               const auto n = normalised (px, py);
                               const auto a = std::hypot (2.0f * n.x, (n.y - 0.3f) / 0.55f);
                               const auto u = 1.0f - juce::jmin (a, 1.0f);
                               // Peaks at 0.55 around 30 % height and falls to zero at a = 1.
                               return 0.55f * u * u;
                           });
    buildShadePlanes();
}

void Atmosphere::buildShadePlanes()
{
    const auto area = getLocalBounds();
    shadeIndex.clear();
    shadeTable.clear();
    picture = {};
    // Every cache is dropped. An empty area leaves picture invalid, so prepare() and paint() draw
    // nothing.
    wholeStale = true;
    if (area.isEmpty())
        return;

    // The vignette and glow stretched to the full size once per layout, kept as alpha planes.
    const auto stretch = [area] (const juce::Image& source)
    {
        juce::Image layer (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (layer);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (source, area.toFloat());
        return layer;
    };
    const auto vignetteFull = stretch (vignette), glowFull = stretch (glow);

    shadeIndex.resize ((size_t) area.getWidth() * (size_t) area.getHeight());
    const juce::Image::BitmapData v (vignetteFull, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData l (glowFull, juce::Image::BitmapData::readOnly);
    auto* out = shadeIndex.data();
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            *out++ = (juce::uint16) ((v.getPixelPointer (x, y)[juce::PixelARGB::indexA] << 8)
                                     | l.getPixelPointer (x, y)[juce::PixelARGB::indexA]);

    // Distinct pairs, kept in first-seen order; these bound the work of buildShadeTable and
    // trailLevels.
    std::vector<bool> seen (65536, false);
    shadePairs.clear();
    for (const auto pair : shadeIndex)
        if (! seen[pair])
        {
            seen[pair] = true;
            shadePairs.push_back (pair);
        }

    // A software image, whose pixels composeShades and composeGrain write directly through
    // BitmapData line pointers.
    picture = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
}

void Atmosphere::update (float outputPeak, bool onset, bool quiet)
{
    // A zero or negative peak reads as -100 dB.
    const auto db = outputPeak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (outputPeak)) : -100.0f;
    // Maps -54 dB to 0 and -8 dB to 1, so -31 dB gives 0.5; quiet forces 0.
    const auto target = quiet ? 0.0f : juce::jlimit (0.0f, 1.0f, (db + 54.0f) / 46.0f);

    // Fast rise and slow fall per tick; slowLevel moves about three times slower again.
    level += (target - level) * (target > level ? 0.3f : 0.035f);
    slowLevel += (target - slowLevel) * (target > slowLevel ? 0.1f : 0.01f);

    const auto previousShade = shade;
    // Eases toward 0.17 in silence and toward 0 at full level, 5 % of the gap per tick.
    shade += ((1.0f - slowLevel) * 0.17f - shade) * 0.05f;

    flash *= 0.86f;
    // Snapping to zero lets the flash > 0 test below turn false.
    if (flash < 0.002f)
        flash = 0.0f;

    if (onset && ! quiet)
    {
        flash = juce::jmax (0.55f + 0.45f * level, flash);
        for (int i = 0; i < 5; ++i)
        {
            const auto v = random.nextFloat();
            // Five random picks, which may repeat, so up to five particles light up.
            particles[(size_t) random.nextInt (numParticles)].brightness = 0.6f + 0.4f * v;
        }
    }

    // Motion multiplier: 0.35 at rest, up to 2.45 at full level with a full flash.
    const auto k = 1.5f * level + 0.35f + 0.6f * flash;
    auto anyBright = false;
    for (auto& p : particles)
    {
        p.phase += 0.015f * p.size + 0.02f;
        p.x += (3.5e-4f * std::sin (p.phase) + p.drift) * k * p.size;
        p.y -= k * p.speed * (0.6f * p.size + 0.4f);
        p.brightness *= 0.9f;
        // A particle leaving the top reappears below the bottom at a new x; horizontal wrapping
        // over 1.06 keeps equal margins on both sides.
        if (p.y < -0.03f)
        {
            p.y = 1.03f;
            p.x = random.nextFloat();
        }
        if (p.x < -0.03f)
            p.x += 1.06f;
        else if (p.x > 1.03f)
            p.x -= 1.06f;
        anyBright = anyBright || p.brightness > 0.01f;
    }

    ++tick;
    // Nothing is marked stale when nothing moved visibly, except on even ticks, so idle drift
    // still shows at half rate.
    if (! (level > 0.01f || flash > 0.0f || anyBright || std::abs (shade - previousShade) > 5e-4f || tick % 2 == 0))
        return;

    // The whole area is drawn anew once the full-area layers have moved visibly; between such steps only the
    // particles' old and new spots are, over layers trailing their exact values by a few levels at most.
    if (wholeStale || trailLevels (currentLook(), composedLook) >= maxTrailLevels)
    {
        // Stays set until prepare() composes the whole area.
        wholeStale = true;
        repaint();
        return;
    }

    // Both the new spot and the spot composed last are marked, so the old sprite is erased and the
    // new one drawn.
    for (size_t i = 0; i < particles.size(); ++i)
    {
        juce::Rectangle<float> spot;
        auto alpha = 0.0f;
        if (particleSpot (particles[i], spot, alpha))
            stale.add (spot.getSmallestIntegerContainer());
        if (i < composedSpots.size())
            stale.add (composedSpots[i]);
    }
    stale.clipTo (getLocalBounds());
    if (stale.getNumRectangles() > maxStaleSpots) // many ticks without a paint: cheaper to draw it all
    {
        stale.clear();
        wholeStale = true;
        repaint();
        return;
    }
    for (const auto& r : stale)
        repaint (r);
}

Atmosphere::Look Atmosphere::currentLook()
{
    Look look;
    // Values this small are zeroed so that idle looks compare equal and the shade table is not
    // rebuilt for them.
    look.veil = shade > 0.002f ? (int) Theme::alphaByte (shade) : 0;
    // With no flash this is 0.8 in silence and 0.3 at full level.
    look.vignette = juce::jlimit (0.0f, 1.0f, 0.5f * (1.0f - slowLevel) + 0.3f - 0.15f * flash);
    const auto q = 0.16f * level + 0.1f * flash;
    look.glow = q > 0.003f ? juce::jmin (q, 1.0f) : 0.0f;
    if (grain != nullptr && grain->faintTexture().isValid())
    {
        look.grainIndex = grain->textureIndex;
        look.grainX = grain->offsetX;
        look.grainY = grain->offsetY;
    }
    return look;
}

bool Atmosphere::particleSpot (const Particle& p, juce::Rectangle<float>& spot, float& alpha) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Sizes scale with width relative to 1600 pixels.
    const auto s = w / 1600.0f;
    const juce::Point<float> c (w * p.x, h * p.y);
    const auto f = obstacleFade (c, 18.0f * s);
    if (f <= 0.0f)
        return false;

    // Brighter with level, flash and the particle's own brightness, all scaled by its size.
    const auto a = (0.75f * level + 0.06f + 0.25f * flash) * p.size + 0.8f * p.size * p.brightness;
    alpha = juce::jlimit (0.0f, 1.0f, a) * f;
    if (alpha < 0.004f)
        return false;

    // At 1600 pixels wide, size 1 and brightness 0 give a 30-pixel spot.
    const auto d = (22.0f * p.size * p.size + 8.0f + 8.0f * p.brightness) * s;
    spot = { c.x - d / 2.0f, c.y - d / 2.0f, d, d };
    return true;
}

float Atmosphere::obstacleFade (juce::Point<float> p, float m) const
{
    // Returns 1 away from obstacles. Inside an obstacle min(dx, dy) is positive and the fade is 0.
    // Just outside, it ramps up: m / 2 to the left of an edge gives 0.5. The lowest fade over all
    // obstacles wins.
    auto f = 1.0f;
    for (const auto& r : obstacles)
    {
        const auto inside = [m] (float v, float start, float length)
        { return start - m <= v && v < start - m + juce::jmax (length + 2.0f * m, 0.0f); };

        if (inside (p.x, r.getX(), r.getWidth()) && inside (p.y, r.getY(), r.getHeight()))
        {
            const auto dx = juce::jmin (r.getRight() - p.x, p.x - r.getX());
            const auto dy = juce::jmin (r.getBottom() - p.y, p.y - r.getY());
            f = juce::jmin (f, juce::jlimit (0.0f, 1.0f, -juce::jmin (dx, dy) / m));
            if (f <= 0.0f)
                break;
        }
    }
    return f;
}

void Atmosphere::prepare()
{
    // Waits for a laid-out size and for resized() to have built the shades.
    if (getWidth() <= 0 || getHeight() <= 0 || ! vignette.isValid())
        return;
    // The planes follow the current size; a resize without resized() is caught here.
    if (picture.getBounds() != getLocalBounds())
        buildShadePlanes();
    if (! picture.isValid())
        return;

    const auto next = currentLook();
    // A moved obstacle or grain offset changes pixels everywhere, so the whole area is recomposed.
    if (obstacles != composedObstacles
        || next.grainIndex != composedLook.grainIndex || next.grainX != composedLook.grainX
        || next.grainY != composedLook.grainY)
        wholeStale = true;

    // Partial updates reuse the last composed look so their pixels match those around them. A new
    // look lands only with a full recompose, which update() forces once the looks differ by
    // maxTrailLevels.
    const auto look = wholeStale ? next : composedLook;
    if (wholeStale)
    {
        compose (getLocalBounds(), look);
        changed = getLocalBounds();
    }
    else if (! stale.isEmpty())
    {
        compose (stale, look);
        changed.add (stale);
        if (changed.getNumRectangles() > maxStaleSpots) // nobody took them for a while
            changed = getLocalBounds();
    }

    stale.clear();
    wholeStale = false;
    composedLook = look;
    composedObstacles = obstacles;
}

juce::RectangleList<int> Atmosphere::takeChangedArea()
{
    // The caller gets every rectangle composed since the previous call.
    auto area = std::move (changed);
    changed.clear();
    return area;
}

void Atmosphere::paint (juce::Graphics& g)
{
    prepare();
    if (! picture.isValid())
        return;

    // The folded area is left undrawn only at a 1:1 pixel scale; the picture is drawn unscaled at
    // the origin.
    if (! foldedArea.isEmpty() && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
        g.excludeClipRegion (foldedArea);
    g.drawImageAt (picture, 0, 0);
}

void Atmosphere::compose (const juce::RectangleList<int>& area, const Look& look)
{
    // The table is refilled only when the veil, vignette or glow differs from the look it was
    // built for.
    if (shadeTable.empty() || look.veil != tableLook.veil || look.vignette != tableLook.vignette
        || look.glow != tableLook.glow)
        buildShadeTable (look);

    for (const auto& r : area)
        composeShades (r);

    // Particles, in order, each drawn into its own spot only (a scaled draw works over the whole clip region).
    composedSpots.assign (particles.size(), {});
    {
        juce::Graphics g (picture);
        g.reduceClipRegion (area);
        for (size_t i = 0; i < particles.size(); ++i)
        {
            juce::Rectangle<float> spot;
            auto alpha = 0.0f;
            if (! particleSpot (particles[i], spot, alpha))
                continue;

            composedSpots[i] = spot.getSmallestIntegerContainer();
            // Each particle's clip reduction is undone before the next particle.
            juce::Graphics::ScopedSaveState state (g);
            if (! g.reduceClipRegion (composedSpots[i]))
                continue;
            g.setOpacity (alpha);
            g.drawImage (sprite, spot);
        }
    }

    // Grain goes on last, over the shades and particles.
    for (const auto& r : area)
        composeGrain (r, look);
}

void Atmosphere::buildShadeTable (const Look& look)
{
    shadeTable.resize (65536);
    tableLook = look;
    for (const auto pair : shadePairs) // only the pairs the picture holds are ever looked up
        shadeTable[pair] = shadePixel (look, pair >> 8, pair & 0xff);
}

float Atmosphere::trailLevels (const Look& a, const Look& b) const
{
    // Over every pair of vignette and glow alphas the picture holds.
    auto most = 0;
    // Computes two pixels per distinct pair on every call.
    for (const auto pair : shadePairs)
        most = juce::jmax (most, pixelStep (shadePixel (a, pair >> 8, pair & 0xff), shadePixel (b, pair >> 8, pair & 0xff)));
    return (float) most;
}

void Atmosphere::composeShades (juce::Rectangle<int> r)
{
    r = r.getIntersection (picture.getBounds());
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    const auto* table = shadeTable.data();
    for (int y = r.getY(); y < r.getBottom(); ++y)
    {
        auto* out = reinterpret_cast<juce::uint32*> (data.getLinePointer (y));
        const auto* index = shadeIndex.data() + (size_t) y * (size_t) picture.getWidth();
        for (int x = r.getX(); x < r.getRight(); ++x)
            out[x] = table[index[x]];
    }
}

void Atmosphere::composeGrain (juce::Rectangle<int> r, const Look& look)
{
    if (grain == nullptr || look.grainIndex < 0)
        return;
    const auto& texture = grain->faintTexture();
    if (! texture.isValid())
        return;

    // The grain tile laid over the picture the way the renderer blends a premultiplied pixel.
    r = r.getIntersection (picture.getBounds());
    const auto tile = texture.getWidth();
    const juce::Image::BitmapData source (texture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
    // The double modulo keeps negative offsets in range: -5 with a 64-pixel tile gives 59. The
    // tile width is used for both axes.
    const auto x0 = ((r.getX() + grainOrigin.x + look.grainX) % tile + tile) % tile;

    for (int y = r.getY(); y < r.getBottom(); ++y)
    {
        const auto ty = ((y + grainOrigin.y + look.grainY) % tile + tile) % tile;
        const auto* texels = reinterpret_cast<const juce::uint32*> (source.getLinePointer (ty));
        auto* out = reinterpret_cast<juce::uint32*> (data.getLinePointer (y)) + r.getX();
        auto tx = x0;
        // Rows are split where the tile wraps: tile 64, x0 60 and width 10 give runs of 4 and then
        // 6 starting at 0.
        for (auto left = r.getWidth(); left > 0;)
        {
            const auto run = juce::jmin (left, tile - tx);
            blendRun (out, texels + tx, run);
            out += run;
            left -= run;
            tx = 0;
        }
    }
}
} // namespace tn::ui
