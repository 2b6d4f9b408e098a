#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The shared look of the interface: embedded typefaces, grain textures, the palette and the glow drawing.
    Message thread only. */
namespace tn::ui::Theme
{
/** The embedded typefaces and the generated grain textures, one instance per process. Held through
    juce::SharedResourcePointer: the editor keeps one holder for its whole life, every function below takes a
    short-lived one of its own and so finds the editor's instance. */
struct FontCache
{
    FontCache();
    ~FontCache();

    static constexpr int numTypefaces = 5;
    static constexpr int numGrainTextures = 6;
    static constexpr int grainSize = 256;

    std::array<juce::Typeface::Ptr, numTypefaces> typefaces; // Light, Regular, Medium, SemiBold, Share Tech Mono
    std::array<juce::Image, numGrainTextures> grain;

    JUCE_DECLARE_NON_COPYABLE (FontCache)
};

//==============================================================================
// Palette. Only accent and highlight change after start-up (copied from the processor before painting).
extern juce::Colour background;
extern juce::Colour text;
extern std::array<juce::Colour, 3> highlightByVoicing;
extern juce::Colour amber;
extern juce::Colour dim;
extern juce::Colour line;
extern juce::Colour accent;
extern std::array<juce::Colour, 3> accentByVoicing;
extern juce::Colour red;
extern juce::Colour chromeFallback;
extern std::array<juce::Colour, 3> bandColours;
extern juce::Colour silver;
extern juce::Colour highlight;
extern juce::Colour alert;

//==============================================================================
/** Rajdhani of the weight 0 Light, 1 Regular, 2 Medium, 3 SemiBold (clamped). */
juce::Typeface::Ptr typeface (int weight);

/** Rajdhani at a plain height of at least 1; a kerning of 0 leaves the font's extra kerning alone. */
juce::Font font (float height, int weight, float kerning);

/** Share Tech Mono, as font(). */
juce::Font monoFont (float height, float kerning);

/** One of the six grain textures; any index wraps, negative ones too. Valid while a cache holder lives. */
const juce::Image& grainTexture (int index);

//==============================================================================
/** Text with a blurred halo under it; the halo is skipped for glowAlpha <= 0 or glowRadius < 1. */
void glowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
               juce::Justification justification, juce::Colour textColour, juce::Colour glowColour, float glowAlpha,
               float glowRadius);

void drawRadialGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha);
void drawScaledGlow (juce::Graphics& g, juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour,
                     float alpha);

/** The component's share of the chrome texture laid across its parent's width. */
void drawChromeTexture (juce::Graphics& g, juce::Component& component);

/** Fills the image's alpha channel, stretched to the destination, with the colour. */
void fillImageAlpha (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> destination,
                     juce::Colour colour);

/** Single-channel brightness of the image (a single-channel image is returned as it is). */
juce::Image toBrightnessMask (const juce::Image& image);

/** Smooth reduction to the exact size: halving steps first, then one exact resize. */
juce::Image downscaleImage (const juce::Image& image, int width, int height);

/** Whatever the painter draws in opaque white, as a blurred single-channel mask of the rectangle's size. */
juce::Image renderBlurredMask (juce::Rectangle<int> size, const std::function<void (juce::Graphics&)>& painter,
                               int radius);

/** Three box passes each way over the alpha channel (about a Gaussian); the cost does not depend on the radius. */
void boxBlur (juce::Image& image, int radius);

juce::Image loadAmpGlowMask();
juce::Image makeGlowCoreMask (const juce::Image& glowMask);
void drawAmpGlow (juce::Graphics& g, const juce::Image& glowMask, const juce::Image& coreMask, juce::Colour colour,
                  float level);

/** A picture of part of a page at one pixel per point (opaque ARGB, placed at `origin` in the page), into which
    glows are blended directly, only within `area` (page coordinates), instead of through a Graphics. */
struct GlowCanvas
{
    juce::Image image;
    juce::Point<int> origin;
    juce::Rectangle<int> area;
};

/** Blends a premultiplied ARGB image with its top-left at `at` (page coordinates) at `opacity` into the canvas. */
void blendImage (GlowCanvas& canvas, const juce::Image& source, juce::Point<int> at, float opacity);
void drawScaledGlow (GlowCanvas& canvas, juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour,
                     float alpha);
void drawAmpGlow (GlowCanvas& canvas, const juce::Image& glowMask, const juce::Image& coreMask, juce::Colour colour,
                  float level);

/** A fractional alpha as a byte: round(a x 255), clamped to 0..255. */
juce::uint8 alphaByte (float alpha) noexcept;
} // namespace tn::ui::Theme
