#include "ui/Atmosphere.h"

#include "ui/Theme.h"

#include <cmath>

namespace tn::ui
{
namespace
{
constexpr int spriteSize = 32;
constexpr juce::uint32 particleColour = 0xfff4e6;
constexpr juce::uint32 veilColour = 0x020202;
constexpr juce::uint32 glowColour = 0xf3e2d0;
constexpr float twoPi = 6.2831855f;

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
} // namespace

float smoothStep (float edge0, float edge1, float x) noexcept
{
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
        p.size = 0.25f + 0.75f * r3 * r4;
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
                                 return juce::jmin (0.85f * u * u * u * u + 0.3f * u * u, 1.0f);
                             });

    setInterceptsMouseClicks (false, false);
}

Atmosphere::~Atmosphere() = default;

void Atmosphere::resized()
{
    const auto w = juce::jmax (getWidth() / 6, 8), h = juce::jmax (getHeight() / 6, 8);
    const auto normalised = [w, h] (int px, int py)
    { return juce::Point<float> ((px + 0.5f) / (float) w - 0.53f, (py + 0.5f) / (float) h); };

    vignette = makeShadeImage (w, h, veilColour,
                               [&] (int px, int py)
                               {
                                   const auto n = normalised (px, py);
                                   const auto r = std::hypot ((n.y - 0.45f) / 0.72f, n.x / 0.62f);
                                   return 0.85f * smoothStep (0.55f, 1.25f, r);
                               });
    glow = makeShadeImage (w, h, glowColour,
                           [&] (int px, int py)
                           {
                               const auto n = normalised (px, py);
                               const auto a = std::hypot (2.0f * n.x, (n.y - 0.3f) / 0.55f);
                               const auto u = 1.0f - juce::jmin (a, 1.0f);
                               return 0.55f * u * u;
                           });
    buildFullSizeLayers();
}

void Atmosphere::buildFullSizeLayers()
{
    const auto area = getLocalBounds();
    vignetteFull = glowFull = {};
    if (area.isEmpty())
        return;

    const auto stretch = [] (const juce::Image& source, juce::Rectangle<int> full, juce::Rectangle<int> part)
    {
        juce::Image layer (juce::Image::ARGB, part.getWidth(), part.getHeight(), true);
        juce::Graphics g (layer);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (source, full.translated (-part.getX(), -part.getY()).toFloat());
        return layer;
    };

    vignetteFull = stretch (vignette, area, area);

    const auto toPixels = [area] (juce::Rectangle<float> fraction)
    {
        return fraction.transformedBy (juce::AffineTransform::scale ((float) area.getWidth(), (float) area.getHeight()));
    };

    // The vignette is clear inside the ellipse r < 0.55 about (0.53, 0.45); this rectangle lies well inside it.
    vignetteHole = toPixels ({ 0.30f, 0.19f, 0.46f, 0.52f }).toNearestInt();

    // Even at the strongest opacity (0.26) the glow is invisible outside this part of its ellipse.
    const auto lit = toPixels ({ 0.08f, 0.0f, 0.90f, 0.80f }).getSmallestIntegerContainer().getIntersection (area);
    glowOrigin = lit.getPosition();
    glowFull = stretch (glow, area, lit);
}

void Atmosphere::update (float outputPeak, bool onset, bool quiet)
{
    const auto db = outputPeak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (outputPeak)) : -100.0f;
    const auto target = quiet ? 0.0f : juce::jlimit (0.0f, 1.0f, (db + 54.0f) / 46.0f);

    level += (target - level) * (target > level ? 0.3f : 0.035f);
    slowLevel += (target - slowLevel) * (target > slowLevel ? 0.1f : 0.01f);

    const auto previousShade = shade;
    shade += ((1.0f - slowLevel) * 0.17f - shade) * 0.05f;

    flash *= 0.86f;
    if (flash < 0.002f)
        flash = 0.0f;

    if (onset && ! quiet)
    {
        flash = juce::jmax (0.55f + 0.45f * level, flash);
        for (int i = 0; i < 5; ++i)
        {
            const auto v = random.nextFloat();
            particles[(size_t) random.nextInt (numParticles)].brightness = 0.6f + 0.4f * v;
        }
    }

    const auto k = 1.5f * level + 0.35f + 0.6f * flash;
    auto anyBright = false;
    for (auto& p : particles)
    {
        p.phase += 0.015f * p.size + 0.02f;
        p.x += (3.5e-4f * std::sin (p.phase) + p.drift) * k * p.size;
        p.y -= k * p.speed * (0.6f * p.size + 0.4f);
        p.brightness *= 0.9f;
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
    if (level > 0.01f || flash > 0.0f || anyBright || std::abs (shade - previousShade) > 5e-4f || tick % 2 == 0)
        repaint();
}

float Atmosphere::obstacleFade (juce::Point<float> p, float m) const
{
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

void Atmosphere::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f || ! vignette.isValid())
        return;

    if (shade > 0.002f)
        g.fillAll (juce::Colour (veilColour).withAlpha (Theme::alphaByte (shade)));

    const auto vignetteOpacity = juce::jlimit (0.0f, 1.0f, 0.5f * (1.0f - slowLevel) + 0.3f - 0.15f * flash);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (vignetteHole);
        g.setOpacity (vignetteOpacity);
        g.drawImageAt (vignetteFull, 0, 0);
    }

    const auto q = 0.16f * level + 0.1f * flash;
    if (q > 0.003f && glowFull.isValid())
    {
        g.setOpacity (juce::jmin (q, 1.0f));
        g.drawImageAt (glowFull, glowOrigin.x, glowOrigin.y);
    }

    const auto s = w / 1600.0f;
    const auto margin = 18.0f * s;
    for (const auto& p : particles)
    {
        const juce::Point<float> c (w * p.x, h * p.y);
        const auto f = obstacleFade (c, margin);
        if (f <= 0.0f)
            continue;

        const auto a = (0.75f * level + 0.06f + 0.25f * flash) * p.size + 0.8f * p.size * p.brightness;
        const auto alpha = juce::jlimit (0.0f, 1.0f, a) * f;
        if (alpha < 0.004f)
            continue;

        const auto d = (22.0f * p.size * p.size + 8.0f + 8.0f * p.brightness) * s;
        const juce::Rectangle<float> spot (c.x - d / 2.0f, c.y - d / 2.0f, d, d);
        // A scaled draw works over the whole clip region: narrowed to the spot first it costs a quarter.
        juce::Graphics::ScopedSaveState state (g);
        if (! g.reduceClipRegion (spot.getSmallestIntegerContainer()))
            continue;
        g.setOpacity (alpha);
        g.drawImage (sprite, spot);
    }

    g.setOpacity (1.0f);
}
} // namespace tn::ui
