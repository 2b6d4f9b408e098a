// The studio page's drawing: unit plates and captions (cached), graphs, meters, veils and dial values (live).

#include "engine/ParameterLayout.h"
#include "engine/TharnokeProcessor.h"
#include "ui/DirectFill.h"
#include "ui/LevelMeter.h"
#include "ui/Theme.h"
#include "ui/pages/PageBuffer.h"
#include "ui/pages/StudioPage.h"

#include <cmath>

namespace tn::ui
{
namespace
{
// These arrays are indexed by band 0..2, like Theme::bandColours and bandLevels.
constexpr std::array<const char*, 3> bandNames{"LOW", "MID", "HIGH"};
// The left edges of the band control columns in page units, 212 apart and 13 units left of the
// drive dials.
constexpr std::array<float, 3> bandColumns{586.0f, 798.0f, 1010.0f};
constexpr std::array<const char*, 3> bandDriveIds{ParamId::satLowDrive, ParamId::satMidDrive, ParamId::satHighDrive};
constexpr std::array<const char*, 3> bandMixIds{ParamId::satLowMix, ParamId::satMidMix, ParamId::satHighMix};

// The stroke style for every path on this page: mitered joins and flat ends.
const juce::PathStrokeType::JointStyle mitered = juce::PathStrokeType::mitered;
const juce::PathStrokeType::EndCapStyle butt = juce::PathStrokeType::butt;

float meterAmount (float linear) noexcept
{
    // Maps the level over a 48 dB window: -24 dB gives 0.5, while -48 dB or below gives 0 and 0 dB
    // or above gives 1.
    return juce::jlimit (0.0f, 1.0f, (LevelMeter::toDecibels (linear) + 48.0f) / 48.0f);
}

/** Text in a rectangle of the given width and height centred on a point. */
void drawCentredLabel (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float width,
                       float height)
{
    g.drawText (text, juce::Rectangle<float> (width, height).withCentre (centre), juce::Justification::centred, false);
}

juce::String gridLabel (int hz)
{
    // Uses integer division for whole kilohertz, so 2000 prints as "2K" and 10000 as "10K".
    return hz >= 1000 ? juce::String (hz / 1000) + "K" : juce::String (hz);
}
} // namespace

//==============================================================================
void StudioPage::drawBackground (juce::Graphics& g)
{
    // Everything drawn here depends only on the scale and the two on/off parameters, which is why
    // it can live in the cached background.
    const auto s = scale();
    const auto subOn = parameterOn (ParamId::subOn);
    const auto satOn = parameterOn (ParamId::satOn);
    const auto subColour = subOn ? Theme::silver : Theme::dim;
    const auto satColour = satOn ? Theme::silver : Theme::dim;
    const auto at = [s] (float x, float y) { return juce::Point<float> (x * s, y * s); };

    drawUnitPanel (g, juce::Rectangle<float> (16, 14, 520, 596) * s, "CLEAN SUB", "UNIT TN-S1  //  PARALLEL DI", subOn);
    drawUnitPanel (g, juce::Rectangle<float> (552, 14, 936, 596) * s, "TRI-BAND SATURATION", {}, satOn);

    g.setColour (subColour);
    g.setFont (Theme::font (13.0f * s, 3, 0.2f));
    drawCentredLabel (g, "LEVEL", at (120, 362), 130 * s, 18 * s);
    drawCentredLabel (g, "X-OVER", at (276, 362), 130 * s, 18 * s);
    drawCentredLabel (g, "COMP", at (432, 362), 130 * s, 18 * s);

    for (size_t i = 0; i < 3; ++i)
    {
        const auto x0 = bandColumns[i];
        // The strips take the band's colour only while saturation is on, at alpha 0xd9 either way.
        const auto bandColour = (satOn ? Theme::bandColours[i] : Theme::dim).withAlpha ((juce::uint8) 0xd9);
        g.setColour (bandColour);
        g.fillRect (juce::Rectangle<float> (x0 + 14, 342, 172, 2) * s);
        g.setFont (Theme::font (15.0f * s, 3, 0.3f));
        g.drawText (bandNames[i], juce::Rectangle<float> (x0 + 40, 346, 120, 18) * s, juce::Justification::centred,
                    false);

        g.setColour (satColour);
        g.setFont (Theme::font (12.0f * s, 3, 0.2f));
        drawCentredLabel (g, "DRIVE", at (x0 + 54, 372), 90 * s, 18 * s);
        drawCentredLabel (g, "MIX", at (x0 + 146, 372), 90 * s, 18 * s);

        // Separators go only between neighbouring band columns; the one at x 1218 below sets off
        // the crossover and output column.
        if (i < 2)
        {
            g.setColour (Theme::line.withAlpha ((juce::uint8) 0xcc));
            g.fillRect (juce::Rectangle<float> (x0 + 205, 350, 1, 230) * s);
        }
    }

    g.setColour (Theme::line.withAlpha ((juce::uint8) 0xcc));
    g.fillRect (juce::Rectangle<float> (1218, 350, 1, 230) * s);

    struct Caption
    {
        const char* text;
        float x, y, width, size;
    };

    g.setColour (satColour);

    for (const auto& c : {Caption{"CROSSOVER", 1340, 346, 200, 15}, Caption{"LOW / MID", 1270, 372, 110, 12},
                          Caption{"MID / HIGH", 1410, 372, 110, 12}, Caption{"OUTPUT", 1250, 548, 90, 12}})
    {
        g.setFont (Theme::font (c.size * s, 3, 0.2f));
        drawCentredLabel (g, c.text, at (c.x, c.y), c.width * s, 18 * s);
    }

    g.setColour (Theme::dim.withAlpha ((juce::uint8) 0xb2));
    g.setFont (Theme::monoFont (10.0f * s, 0.2f));
    g.drawText ("UNIT TN-T3  //  4X OVERSAMPLED", juce::Rectangle<float> (900, 34, 320, 32) * s,
                juce::Justification::centredRight, false);

    // Drawn last, so the graph panels are cached along with the plates.
    drawGraphPanels (g);
}

void StudioPage::drawGraphPanels (juce::Graphics& g)
{
    // The graphs' panels and the sub graph's grid never move: they are kept in the cached background, so a
    // tick's repaint of the graphs copies them rather than blending them anew.
    const auto s = scale();
    for (const auto area : {subGraphArea(), bandGraphArea()})
    {
        g.setColour (juce::Colour (0xeb070707));
        g.fillRect (area);
        g.setColour (Theme::line.brighter (0.2f));
        g.drawRect (area, 1.0f);
    }

    const auto plot = subPlotArea();
    g.setFont (Theme::monoFont (9.5f * s, 0.08f));

    // Only the sub graph gets a cached grid; the band graph's frequency labels are drawn live in
    // drawBandGraph.
    for (const auto hz : {30, 50, 100, 200, 500, 1000})
    {
        // Truncating to a whole coordinate puts each 1-unit-wide grid line on a single pixel
        // column.
        const auto x = (float) (int) subFrequencyToX ((float) hz);
        g.setColour (Theme::line.withAlpha ((juce::uint8) 0xb2));
        g.fillRect (juce::Rectangle<float> (x, plot.getY(), 1.0f, plot.getHeight()));
        g.setColour (Theme::dim.withAlpha ((juce::uint8) 0xcc));
        g.drawText (gridLabel (hz), juce::Rectangle<float> (x - 20 * s, plot.getBottom() + 3 * s, 40 * s, 12 * s),
                    juce::Justification::centred, false);
    }
}

//==============================================================================
void StudioPage::paintOverlay (juce::Graphics& g)
{
    const auto s = scale();

    // The order is graphs, then meters and bars, then veils, so a veil dims everything of its unit
    // drawn before it.
    drawSubGraph (g);
    drawBandGraph (g, bandGraphArea());
    // The veils of switched-off units lie over the graphs that change on every tick.
    const auto target = PageBuffer::targetOf (*this);

    // Meter amounts are multiplied by the fade, so they sink to zero as a unit switches off.
    drawMeter (g, juce::Rectangle<float> (130, 584, 160, 6) * s, meterAmount (subMeter) * subFade, "SUB",
               Theme::highlight);
    // The gain-reduction meter is full at 12 dB, so 6 dB shows half.
    drawMeter (g, juce::Rectangle<float> (360, 584, 130, 6) * s,
               juce::jlimit (0.0f, 1.0f, subGainReduction / 12.0f) * subFade, "GR", Theme::accent);

    for (size_t i = 0; i < 3; ++i)
        drawBar (g, juce::Rectangle<float> (bandColumns[i] + 30, 540, 140, 5) * s,
                 meterAmount (bandLevels[i]) * satFade, Theme::bandColours[i]);

    // A veil reaches 0.42 opacity at fade 0 and is skipped once the fade has snapped to 1. It
    // starts at y 78, which leaves each plate's header row and its toggle undimmed.
    if (subFade < 0.999f)
    {
        fillRectangle (g, juce::Rectangle<float> (16, 78, 520, 532) * s,
                       juce::Colour (0x050505).withAlpha ((1.0f - subFade) * 0.42f), target.image,
                       target.area);
    }

    if (satFade < 0.999f)
    {
        fillRectangle (g, juce::Rectangle<float> (552, 78, 936, 532) * s,
                       juce::Colour (0x050505).withAlpha ((1.0f - satFade) * 0.42f), target.image,
                       target.area);
    }
}

juce::RectangleList<int> StudioPage::liveArea() const
{
    // What paintOverlay draws from the levels and the spectrum: the two graphs, the sub meters and the band bars
    // with their glows, a pixel or two wider.
    const auto s = scale();
    juce::RectangleList<int> area;
    const auto add = [&area, s] (juce::Rectangle<float> r)
    { area.add ((r * s).expanded (2.0f * s).getSmallestIntegerContainer()); };
    // These mirror the graph rectangles and the meter and bar rectangles in paintOverlay. The
    // 2-unit margin covers drawBar's glow, which reaches 1.5 units beyond the bar.
    add ({40, 82, 472, 236});
    add ({576, 82, 888, 236});
    add ({130, 584, 160, 6});
    add ({360, 584, 130, 6});
    for (const auto column : bandColumns)
        add ({column + 30, 540, 140, 5});
    return area;
}

void StudioPage::drawBar (juce::Graphics& g, juce::Rectangle<float> r, float amount, juce::Colour colour)
{
    // Draws the track, then, for a positive amount, a faint glow 1.5 units larger than the filled
    // part with the solid fill on top; amounts above 1 fill the whole track.
    g.setColour (Theme::line.withAlpha ((juce::uint8) 0xe6));
    g.fillRect (r);

    if (amount > 0.0f)
    {
        const auto filled = r.withWidth (juce::jmin (amount, 1.0f) * r.getWidth());
        g.setColour (colour.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (filled.expanded (1.5f * scale()));
        g.setColour (colour);
        g.fillRect (filled);
    }
}

void StudioPage::drawMeter (juce::Graphics& g, juce::Rectangle<float> r, float amount, const juce::String& name,
                            juce::Colour colour)
{
    const auto s = scale();
    drawBar (g, r, amount, colour);
    g.setColour (Theme::dim);
    g.setFont (Theme::monoFont (10.0f * s, 0.15f));
    // The name sits right-aligned in a 60-unit box that ends 4 units left of the bar.
    g.drawText (name, juce::Rectangle<float> (r.getX() - 64 * s, r.getY() - 4 * s, 60 * s, r.getHeight() + 8 * s),
                juce::Justification::centredRight, false);
}

//==============================================================================
void StudioPage::drawSubGraph (juce::Graphics& g)
{
    const auto s = scale();
    // Opacity runs from 0.3 with the sub off to 1 when fully on, so the graph stays readable while
    // dimmed.
    const auto kSub = subFade * 0.7f + 0.3f;
    const auto plot = subPlotArea();

    const auto crossover = parameterValue (ParamId::subXover);
    const auto split = parameterOn (ParamId::subSplit);
    const auto gain = subGain (parameterValue (ParamId::subLevel));

    juce::Path subPath, ampPath;

    // Uses 121 log-spaced points over the plot's 20 Hz to 2 kHz (i = 60 is 200 Hz), which spaces
    // them evenly along x.
    for (int i = 0; i <= 120; ++i)
    {
        const auto hz = 20.0f * std::pow (100.0f, (float) i / 120.0f);
        const auto x = subFrequencyToX (hz);
        const juce::Point<float> subPoint (x, subDecibelsToY (subCurveDb (hz, crossover, gain)));
        const juce::Point<float> ampPoint (x, subDecibelsToY (ampCurveDb (hz, crossover, split)));

        if (i == 0)
        {
            subPath.startNewSubPath (subPoint);
            ampPath.startNewSubPath (ampPoint);
        }
        else
        {
            subPath.lineTo (subPoint);
            ampPath.lineTo (ampPoint);
        }
    }

    // The amp curve is stroked first, so it lies beneath the sub curve.
    const auto ampColour = Theme::dim.withAlpha ((juce::uint8) 0x80);
    g.setColour (ampColour);
    g.strokePath (ampPath, {1.5f * s, mitered, butt});
    g.setFont (Theme::monoFont (9.5f * s, 0.15f));
    g.drawText (split ? "AMP (HIGH-PASSED)" : "AMP (FULL RANGE)",
                juce::Rectangle<float> (plot.getRight() - 150 * s, plot.getY() + 2 * s, 150 * s, 12 * s),
                juce::Justification::centredRight, false);

    {
        // The clip keeps the fill and the 7-unit glow stroke inside the plot, and the saved state
        // is restored at the end of the block.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (plot.toNearestInt());

        // The area under the sub curve is closed along the plot's bottom edge.
        auto area = subPath;
        area.lineTo (plot.getRight(), plot.getBottom());
        area.lineTo (plot.getX(), plot.getBottom());
        area.closeSubPath();
        // The fill brightens with the held sub level: alpha 0.08 in silence, up to 0.33 at level
        // 1, times kSub.
        g.setColour (Theme::accent.withAlpha ((subMeter * 0.25f + 0.08f) * kSub));
        g.fillPath (area);

        g.setColour (Theme::accent.withAlpha (0.25f * kSub));
        g.strokePath (subPath, {7.0f * s, mitered, butt});
        g.setColour (Theme::highlight.withAlpha (kSub));
        g.strokePath (subPath, {2.0f * s, mitered, butt});
    }

    const auto lineX = subFrequencyToX (crossover);
    // The crossover line doubles its width and brightens while hovered or dragged; it is drawn
    // after the clip block, so it is not clipped.
    const auto active = hoverLine == 0 || dragLine == 0;
    const auto lineWidth = (active ? 2.0f : 1.0f) * s;
    g.setColour (Theme::accent.withAlpha ((active ? 0.9f : 0.55f) * kSub));
    g.fillRect (juce::Rectangle<float> (lineX - lineWidth / 2.0f, plot.getY(), lineWidth, plot.getHeight()));

    g.setColour (Theme::highlight.withAlpha (kSub));
    g.setFont (Theme::monoFont (11.0f * s, 0.1f));
    g.drawText (frequencyToText (crossover),
                juce::Rectangle<float> (lineX + 6 * s, plot.getY() + 18 * s, 80 * s, 14 * s),
                juce::Justification::centredLeft, false);

    g.setColour (Theme::dim);
    g.setFont (Theme::monoFont (9.5f * s, 0.15f));
    g.drawText (parameterOn (ParamId::subPhase) ? "SUB  (POLARITY INVERTED)" : "SUB",
                juce::Rectangle<float> (plot.getX() + 4 * s, plot.getY() + 2 * s, 220 * s, 12 * s),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void StudioPage::drawBandGraph (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto s = scale();
    const auto kSat = satFade * 0.7f + 0.3f;

    const auto low = parameterValue (ParamId::satXLow);
    const auto high = parameterValue (ParamId::satXHigh);
    // Band i spans edges[i] to edges[i+1]; the third edge uses the drawn mid/high frequency, not
    // the raw parameter.
    const std::array<float, 4> edges{area.getX(), bandFrequencyToX (low), bandFrequencyToX (drawnMidHighFrequency()),
                                     area.getRight()};
    const auto top = area.getY() + 1.0f;
    const auto bottom = area.getBottom() - 1.0f;

    // The band glows fill most of the graph on every tick: into the page's buffer they are blended directly.
    const auto target = PageBuffer::targetOf (*this);

    for (size_t i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> band (edges[i], top, edges[i + 1] - edges[i], bottom - top);
        const auto colour = Theme::bandColours[i];
        // Glow alpha runs from 0.04 in silence to 0.26 at level 1, scaled by kSat, and the
        // gradient fades it to nothing at the top.
        const auto glow = (juce::jlimit (0.0f, 1.0f, bandLevels[i]) * 0.22f + 0.04f) * kSat;
        fillVerticalGradient (g, band,
                              juce::ColourGradient (colour.withAlpha (glow), band.getX(), band.getBottom(),
                                                    colour.withAlpha (0.0f), band.getX(), band.getY(), false),
                              target.image, target.area);

        // Band names stay at least 65% opaque: kSat 0.3 gives 0.65.
        g.setColour (colour.withAlpha (kSat * 0.5f + 0.5f));
        g.setFont (Theme::font (13.0f * s, 3, 0.3f));
        g.drawText (bandNames[i], juce::Rectangle<float> (band.getX(), top + 6 * s, band.getWidth(), 22 * s),
                    juce::Justification::centred, false);

        const auto drive = parameterValue (bandDriveIds[i]) / 100.0f;
        const auto mix = parameterValue (bandMixIds[i]) / 100.0f;
        // The bar rises by 0.8 of the band height times drive·mix, plus 4 units; drive 50 with mix
        // 100 lifts it 40% of the height.
        const auto barY = band.getBottom() - band.getHeight() * 0.8f * drive * mix - 4 * s;
        g.setColour (colour.withAlpha (0.8f * kSat));
        g.fillRect (juce::Rectangle<float> (band.getX() + 10 * s, barY, band.getWidth() - 20 * s, 2 * s));
    }

    juce::Path spectrumPath;

    for (size_t j = 0; j < spectrum.size(); ++j)
    {
        const auto v = juce::jlimit (0.0f, 1.0f, spectrum[j]);
        // Bin j sits at 40 Hz · 2^((j + 0.5) · 8.6 / 72), about 41.7 Hz for the first bin and 14.9
        // kHz for the last. Squaring the clamped value flattens low readings: 0.5 rises to 0.2125
        // of the graph height.
        const juce::Point<float> point (bandFrequencyToX (40.0f * std::pow (2.0f, ((float) j + 0.5f) * 8.6f / 72.0f)),
                                        area.getBottom() - 0.85f * area.getHeight() * v * v);

        if (j == 0)
            spectrumPath.startNewSubPath (point);
        else
            spectrumPath.lineTo (point);
    }

    g.setColour (Theme::text.withAlpha (0.35f * kSat));
    g.strokePath (spectrumPath, {1.2f * s, mitered, butt});

    g.setColour (Theme::dim.withAlpha ((juce::uint8) 0xb2));
    g.setFont (Theme::monoFont (9.5f * s, 0.08f));

    // The labels run along the graph's bottom inside it and are redrawn every tick.
    for (const auto hz : {50, 100, 200, 500, 1000, 2000, 5000, 10000})
        g.drawText (
            gridLabel (hz),
            juce::Rectangle<float> (bandFrequencyToX ((float) hz) - 20 * s, area.getBottom() - 14 * s, 40 * s, 12 * s),
            juce::Justification::centred, false);

    // The crossover lines go on top of the glows and the spectrum. The mid/high line is placed at
    // the drawn frequency but labelled with the raw parameter value.
    drawBandCrossover (g, area, edges[1], 1, low);
    drawBandCrossover (g, area, edges[2], 2, high);
}

void StudioPage::drawBandCrossover (juce::Graphics& g, juce::Rectangle<float> area, float x, int line, float labelHz)
{
    const auto s = scale();
    const auto kSat = satFade * 0.7f + 0.3f;
    // A hovered or dragged line is 3 units wide instead of 1.5 and uses full kSat opacity instead
    // of 60%.
    const auto active = hoverLine == line || dragLine == line;
    const auto width = (active ? 3.0f : 1.5f) * s;
    const auto top = area.getY() + 1.0f;

    g.setColour (Theme::accent.withAlpha (active ? kSat : 0.6f * kSat));
    g.fillRect (juce::Rectangle<float> (x - width / 2.0f, top, width, area.getBottom() - 1.0f - top));

    // The 12-unit handle sits 34 units below the graph top, with the frequency label 44 units down
    // to its right.
    const auto handle = juce::Rectangle<float> (12 * s, 12 * s).withCentre ({x, area.getY() + 34 * s});
    g.setColour (juce::Colour (0xff0a0908));
    g.fillEllipse (handle);
    g.setColour (Theme::highlight.withAlpha (kSat));
    g.drawEllipse (handle, 1.5f);

    g.setFont (Theme::monoFont (11.0f * s, 0.1f));
    g.drawText (frequencyToText (labelHz), juce::Rectangle<float> (x + 7 * s, area.getY() + 44 * s, 80 * s, 14 * s),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void StudioPage::paintOverChildren (juce::Graphics& g)
{
    const auto s = scale();
    // This runs after the child dials paint, so the value readouts lie over them.
    g.setFont (Theme::monoFont (12.0f * s, 0.05f));

    const auto all = dials();

    for (size_t i = 0; i < all.size(); ++i)
    {
        auto& dial = *all[i];
        const auto fade = i < 3 ? subFade : satFade;
        const auto bounds = dial.getBounds().toFloat();
        // The readout box is 50 units wider than the dial, centred on it, and starts 2 units above
        // its bottom edge.
        const juce::Rectangle<float> text (bounds.getCentreX() - (bounds.getWidth() + 50 * s) / 2.0f,
                                           bounds.getBottom() - 2 * s, bounds.getWidth() + 50 * s, 16 * s);

        // A hovered or pressed dial shows its value highlighted; otherwise the value is drawn as
        // text while its unit is more than half faded in, and dim below that.
        g.setColour (dial.hovered || dial.pressed ? Theme::highlight : (fade > 0.5f ? Theme::text : Theme::dim));
        g.drawText (dial.getTextFromValue (dial.getValue()), text, juce::Justification::centred, false);
    }
}
} // namespace tn::ui
