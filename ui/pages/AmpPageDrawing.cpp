// The amp page's live drawing: glow layer, valve spots, gain-reduction strip, veil and readouts.

#include "engine/ParameterLayout.h"
#include "engine/TharnokeProcessor.h"
#include "ui/Theme.h"
#include "ui/pages/AmpPage.h"
#include "ui/pages/PageBuffer.h"

#include <cmath>

namespace tn::ui
{
namespace
{
// A valve spot in picture coordinates; size scales both the outer halo and the inner core radii.
struct GlowSpot
{
    float x, y, size;
};

constexpr std::array<GlowSpot, 8> glowSpots{{
    {1188.0f, 687.0f, 1.0f},
    {1301.0f, 680.0f, 0.5f},
    {1350.0f, 680.0f, 0.5f},
    {1400.0f, 676.0f, 1.0f},
    {2120.0f, 676.0f, 1.0f},
    {2168.0f, 672.0f, 0.5f},
    {2215.0f, 684.0f, 0.5f},
    {2370.0f, 681.0f, 1.0f},
}};

float clamp01 (float v) noexcept
{
    return juce::jlimit (0.0f, 1.0f, v);
}

juce::Colour warmGlowColour()
{
    return juce::Colour (0xffffe0bc).interpolatedWith (Theme::accent, 0.35f);
}

/** Bounds of the non-zero pixels of a single-channel mask. */
juce::Rectangle<int> litBounds (const juce::Image& mask)
{
    // Reads one byte per pixel, so the mask must be single-channel. Lit pixels only at (3,5) and
    // (7,9) give x 3, y 5, width 5, height 5.
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
    auto left = data.width, right = -1, top = data.height, bottom = -1;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (*data.getPixelPointer (x, y) != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    // right still below zero means no pixel was lit, giving an empty rectangle.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right + 1 - left, bottom + 1 - top);
}
} // namespace

juce::RectangleList<int> AmpPage::glowArea() const
{
    const auto k = (float) getWidth() / frameWidth;
    juce::RectangleList<int> area;
    // Each shape is rounded out to whole pixels and grown by 2 so antialiased edges fall inside
    // the repaint.
    const auto add = [&area] (juce::Rectangle<float> r) { area.add (r.getSmallestIntegerContainer().expanded (2)); };
    const auto ellipse = [] (juce::Point<float> c, float rx, float ry)
    { return juce::Rectangle<float> (2.0f * rx, 2.0f * ry).withCentre (c); };

    // This list must cover everything drawGlows and drawGainReduction touch; the spot radii, head
    // and low ellipses and strip size repeat theirs, so a change to one needs the same change
    // here.
    if (scaledGlowMask.isValid())
        area.add (litBounds (scaledGlowMask));
    for (const auto& spot : glowSpots)
        add (ellipse (artworkToLocal (spot.x, spot.y), (70.0f * spot.size + 20.0f) * k,
                      (120.0f * spot.size + 30.0f) * k));
    add (ellipse (artworkToLocal (1765.0f, 625.0f), 420.0f * k, 150.0f * k));
    add (ellipse (artworkToLocal (1777.5f, 1105.0f), 980.7f * k, 140.0f * k));

    const auto x0 = artworkToLocal (knobArtworkX (0), 0.0f).x - 52.0f * k;
    const auto top = artworkToLocal (0.0f, 1068.0f).y - 3.5f * k;
    // The strip: 8 segments at 13 units pitch starting 52 units left of the first knob, 7 units
    // tall.
    add (juce::Rectangle<float> (x0, top, 8.0f * 13.0f * k, 7.0f * k).expanded (2.0f * k));
    area.add (inputJack.getBounds()); // its glow follows the input level
    return area;
}

template <typename Target> void AmpPage::drawGlows (Target& target, float presenceLevel)
{
    const auto k = (float) getWidth() / frameWidth;
    const auto v = presenceLevel;
    const auto warm = warmGlowColour();

    if (scaledGlowMask.isValid())
    {
        // With ampGlow 0.5, the other glows 0 and presence 1 the level is 0.42·0.5 + 0.42 + 0.05 =
        // 0.68.
        const auto level = juce::jmin (
            1.0f, (0.42f * ampGlow + 0.42f + 0.25f * driveGlow + 0.3f * onsetFlash + 0.12f * lowGlow) * v + 0.05f);
        Theme::drawAmpGlow (target, scaledGlowMask, glowCoreMask, warm, level);
    }

    // Even in silence at full presence the spots sit at 0.18; flicker only scales the ampGlow
    // term, between 0.85 and 1.15.
    const auto h = clamp01 ((0.3f * flicker + 0.85f) * ampGlow + 0.18f + 0.4f * driveGlow + 0.45f * onsetFlash) * v;
    for (const auto& spot : glowSpots)
    {
        const auto centre = artworkToLocal (spot.x, spot.y);
        Theme::drawScaledGlow (target, centre, (70.0f * spot.size + 20.0f) * k, (120.0f * spot.size + 30.0f) * k,
                               Theme::accent, 0.32f * h);
        Theme::drawScaledGlow (target, centre, (22.0f * spot.size + 8.0f) * k, (60.0f * spot.size + 12.0f) * k,
                               Theme::highlight, 0.38f * h);
    }

    Theme::drawScaledGlow (target, artworkToLocal (1765.0f, 625.0f), 420.0f * k, 150.0f * k, warm,
                           (0.14f * ampGlow + 0.04f + 0.18f * onsetFlash) * v);

    // The low-end glow is skipped entirely below 0.01.
    if (lowGlow > 0.01f)
        Theme::drawScaledGlow (target, artworkToLocal (1777.5f, 1105.0f), 980.7f * k, 140.0f * k, warm,
                               (0.05f * onsetFlash + 0.08f) * lowGlow * v);
}

void AmpPage::paintGlows (juce::Graphics& g, float presenceLevel)
{
    // The glows breathe on every tick while audio plays. Drawn into the page's buffer, over a background that is
    // already there, they are blended straight into it over only the parts of the live area being drawn anew
    // (blending is not idempotent); anywhere else they are drawn through the Graphics.
    const auto target = PageBuffer::targetOf (*this);
    if (target.image == nullptr)
    {
        drawGlows (g, presenceLevel);
        return;
    }

    // Each part of liveArea inside both the buffer's area and the component is blended once, with
    // canvas.area limiting drawGlows to that part.
    juce::RectangleList<int> parts (liveArea);
    parts.clipTo (target.area);
    parts.clipTo (getLocalBounds());
    Theme::GlowCanvas canvas { *target.image, {}, {} };
    for (const auto& part : parts)
    {
        canvas.area = part;
        drawGlows (canvas, presenceLevel);
    }
}

void AmpPage::paintOverlay (juce::Graphics& g)
{
    const auto v = presence();
    paintGlows (g, v);

    drawGainReduction (g, v);

    if (ampOnLevel < 0.999f)
    {
        // A dark veil fades in as the amp switches off, up to 45 % at ampOnLevel 0.
        g.setColour (juce::Colour (0x020202).withAlpha (0.45f * (1.0f - ampOnLevel)));
        g.fillRect (artworkBoundsBetween (610.0f, 345.0f, 2945.0f, 1105.0f));
    }

    // Lamps dim to 25 % with the amp off; the switch repaints only when its amount moves by more
    // than 0.003.
    const auto switchAmount = 0.75f * ampOnLevel + 0.25f;

    if (std::abs (switchAmount - voicingSwitch.amount) > 0.003f)
    {
        voicingSwitch.amount = switchAmount;
        voicingSwitch.repaint();
    }

    // Maps input peak -40..0 dB onto 0..1, so -10 dB gives 0.75.
    inputJack.glow = clamp01 ((LevelMeter::toDecibels (processor.inputPeak.load()) + 40.0f) / 40.0f);
}

void AmpPage::drawGainReduction (juce::Graphics& g, float presenceLevel)
{
    const auto k = (float) getWidth() / frameWidth;
    const auto x0 = artworkToLocal (knobArtworkX (0), 0.0f).x - 52.0f * k;
    const auto top = artworkToLocal (0.0f, 1068.0f).y - 3.5f * k;
    const auto pitch = 13.0f * k;
    // 6.75 dB of reduction gives 4.5: segments 0 to 3 fully lit, segment 4 at half brightness.
    const auto lit = gainReductionSegments (compGlow);

    for (int j = 0; j < 8; ++j)
    {
        const juce::Rectangle<float> segment (x0 + (float) j * pitch + 0.15f * pitch, top, 0.7f * pitch, 7.0f * k);
        g.setColour (juce::Colour (0xff120d0a));
        g.fillRect (segment);

        const auto c = clamp01 (lit - (float) j) * presenceLevel;

        if (c > 0.0f)
        {
            g.setColour (Theme::accent.withAlpha (0.3f * c));
            g.fillRect (segment.expanded (2.0f * k));
            g.setColour (Theme::highlight.withAlpha (c));
            g.fillRect (segment);
        }
    }
}

juce::String AmpPage::knobTagText (int index)
{
    auto& dial = dials[(size_t) juce::jlimit (0, 7, index)];
    auto text = dial.getTextFromValue (dial.getValue());

    // Only COMP, index 0, gets the reduction appended, and only above 0.05 dB.
    if (index == 0 && compGlow > 0.05f)
        text << "   GR -" << juce::String (compGlow, 1) << " dB";

    return text;
}

void AmpPage::paintOverChildren (juce::Graphics& g)
{
    const auto s = (float) getWidth() / 1504.0f;
    const auto k = (float) getWidth() / frameWidth;
    const auto scaled = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> (x, y, w, h) * s; };

    g.setFont (Theme::monoFont (9.5f * s, 0.12f));
    g.setColour (Theme::dim);
    // The texts under the side buttons use the same 1504-wide scale as the side controls in
    // layoutControls.
    g.drawText (inputGainText (parameterValue (ParamId::inGain)), scaled (5, 574, 70, 12), juce::Justification::centred,
                false);

    const auto limiter = limiterReadout (limitButton.on, processor.limiterGainReductionDb.load());
    g.setColour (limiter.lit ? Theme::highlight : Theme::dim);
    g.drawText (limiter.text, scaled (1429, 574, 70, 12), juce::Justification::centred, false);

    for (size_t i = 0; i < dials.size(); ++i)
    {
        auto& dial = dials[i];

        if (! (dial.hovered || dial.pressed))
            continue;

        // A tag is drawn only for a hovered or pressed knob, at picture y 886 above the knob row.
        drawValueTag (g, knobTagText ((int) i), artworkToLocal (knobArtworkX ((int) i), 886.0f), 46.0f * k);
    }

    if (inputJack.hovered || inputJack.dragging)
        drawValueTag (g, "INPUT  " + inputJack.parameter.getCurrentValueAsText(), artworkToLocal (755.0f, 886.0f),
                      46.0f * k);
}
} // namespace tn::ui
