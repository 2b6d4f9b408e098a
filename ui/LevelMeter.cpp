/*
 * A segmented level meter with a clip lamp. Each setLevel call takes a linear peak and a clip
 * flag. The level it keeps rises at once and falls geometrically, and a separate peak is held and
 * then decays. It repaints only when something visible changed. paint maps both through one dB
 * scale: the level lights segments with a fractional top one, and the peak brightens its single
 * segment.
 */
#include "ui/LevelMeter.h"

#include "ui/Theme.h"

#include <cmath>

namespace tn::ui
{
namespace
{
constexpr float fallFactor = 0.88f;
constexpr float peakFallFactor = 0.95f;
constexpr int peakHoldTicks = 45;
constexpr float silenceThreshold = 1.0e-5f;

float scalePosition (float linear) noexcept
{
    // floorDb maps to 0 and 0 dB maps to 1, clamped, so linear 1 and above fills the meter.
    return juce::jlimit (0.0f, 1.0f, (LevelMeter::toDecibels (linear) - LevelMeter::floorDb) / -LevelMeter::floorDb);
}
} // namespace

float LevelMeter::toDecibels (float linear) noexcept
{
    // Zero, negative and tiny levels all report -100 dB, so the log never sees 0.
    return linear > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (linear)) : -100.0f;
}

LevelMeter::LevelMeter (juce::String caption)
    : label (std::move (caption))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

float LevelMeter::litSegments (float linearLevel) noexcept
{
    return scalePosition (linearLevel) * (float) numSegments;
}

int LevelMeter::peakSegment (float linearPeak) noexcept
{
    // floor (26 x fraction) - 1, written as the complement of the truncated negative so that a
    // peak below one segment gives -1.
    return ~(int) (-(float) numSegments * scalePosition (linearPeak));
}

juce::String LevelMeter::levelText (float linearLevel)
{
    const auto db = toDecibels (linearLevel);
    // Levels at -60 dB and below read -INF; a level of 0.5 linear reads -6.0.
    return db > -60.0f ? juce::String (db, 1) : juce::String ("-INF");
}

void LevelMeter::setLevel (float linearPeak, bool clipFlag)
{
    const auto previous = level;
    const auto previousPeakSegment = peakSegment (peak);

    // From 1.0, the 0.88 release drops below the silence threshold after about 90 calls and then
    // snaps to 0.
    if (linearPeak > level)
        level = linearPeak;
    else
        level *= fallFactor;

    if (level < silenceThreshold)
        level = 0.0f;

    // Silence is no new peak: restarting the hold on it would keep an idle meter repainting forever.
    if (level >= peak && level > 0.0f)
    {
        peak = level;
        holdCount = peakHoldTicks;
    }
    else
    {
        // After a new peak the hold lasts 45 more calls; from the 46th the peak decays by 0.95 per
        // call. The counter stops at -1.
        holdCount = juce::jmax (holdCount - 1, -1);

        if (holdCount < 0)
            peak *= peakFallFactor;
    }

    const auto clipChanged = clipFlag != clip;
    clip = clipFlag;

    // A held peak falling onto another segment is a visible change too.
    if (std::abs (previous - level) > silenceThreshold || clipChanged || holdCount >= 0
        || peakSegment (peak) != previousPeakSegment)
        repaint();
}

void LevelMeter::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto yb = h - 1.15f * w;

    const auto lamp = juce::Rectangle<float> (0.42f * w, 0.42f * w).withCentre ({ w / 2.0f, 0.38f * w });

    if (clip)
    {
        Theme::drawRadialGlow (g, lamp.getCentre(), 0.8f * w, Theme::alert, 0.7f);
        g.setColour (Theme::alert);
    }
    else
    {
        g.setColour (juce::Colour (0xff2a0f0c));
    }

    g.fillEllipse (lamp);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.drawEllipse (lamp, 1.0f);

    // The stack runs from yb up to 0.9 x width, leaving room for the lamp; each segment is pitch
    // minus a 2-pixel gap.
    const auto pitch = (yb - 0.9f * w) / (float) numSegments;
    const auto lit = litSegments (level);
    const auto peakIndex = peakSegment (peak);

    for (int i = 0; i < numSegments; ++i)
    {
        const auto segment = juce::Rectangle<float> (0.24f * w, pitch - 2.0f)
                                 .withCentre ({ w / 2.0f, yb - ((float) i + 0.5f) * pitch });
        g.setColour (juce::Colour (0x141414).withAlpha ((juce::uint8) 0xe6));
        g.fillRect (segment);

        const auto colour = i >= 24 ? Theme::alert : (i >= 20 ? Theme::highlight : Theme::accent);
        // Because lit is fractional, a value of 12.4 fills segments 0 to 11 and shows segment 12
        // at 0.4. The peak segment shows at least 0.8.
        const auto brightness = juce::jmax (i == peakIndex ? 0.8f : 0.0f, juce::jlimit (0.0f, 1.0f, lit - (float) i));

        if (brightness > 0.0f)
        {
            g.setColour (colour.withAlpha (0.25f * brightness));
            // A quarter-alpha halo 2.5 pixels wider and 1 pixel taller on each side sits under the
            // lit segment.
            g.fillRect (segment.expanded (2.5f, 1.0f));
            g.setColour (colour.withAlpha (brightness));
            g.fillRect (segment);
        }
    }

    g.setFont (Theme::monoFont (0.19f * w, 0.2f));
    g.setColour (Theme::dim);
    g.drawText (label, juce::Rectangle<float> (0.0f, yb + 0.1f * w, w, 0.4f * w), juce::Justification::centred, false);
    g.drawText (levelText (level), juce::Rectangle<float> (0.0f, yb + 0.475f * w, w, 0.35f * w),
                juce::Justification::centred, false);
}
} // namespace tn::ui
