/*
 * Draws the equaliser's response curve over a frequency and level grid, and lets the user move its
 * six band handles. refreshFromParameters reads every band's raw value into an EqSettings. Only
 * when that differs from cachedSettings does it rebuild curve from eqMagnitudeDb and repaint;
 * resizing rebuilds it too, since its points are in pixels. Handle positions are read from the
 * parameters on every use, and the mappings between frequency or level and pixels all share one
 * plot area. Dragging wraps its moves in host gestures, and every edit is followed by a refresh so
 * the curve follows at once.
 */
#include "ui/EqGraph.h"

#include "engine/ParameterLayout.h"
#include "ui/Theme.h"

#include <cmath>

namespace tn::ui
{
namespace
{
    // The graph always shows the response at this rate, whatever the engine runs at.
    constexpr double graphSampleRate = 48000.0;
    // Half the plot height spans 18 dB, so the plot shows -18 to +18 dB.
    constexpr float plotRangeDb = 18.0f;
    // Curve levels are clamped to ±30 dB before they are turned into pixels.
    constexpr float curveLimitDb = 30.0f;
    // A high-pass at or below this value, or a low-pass at or above the next one, counts as
    // switched off.
    constexpr float highPassOffHz = 20.5f;
    constexpr float lowPassOffHz = 19500.0f;

    // Each down factor is the reciprocal of its up factor (1 / 1.12, 1 / 1.06), so one wheel step
    // up and one down return to the start, before snapping.
    constexpr float qStep = 1.12f;
    constexpr float qStepDown = 0.89285713f;
    constexpr float filterStep = 1.06f;
    constexpr float filterStepDown = 0.9433963f;

    juce::String gridLabel (int frequency)
    {
        // Whole thousands: 2000 shows as 2K, 10000 as 10K.
        return frequency >= 1000 ? juce::String (frequency / 1000) + "K" : juce::String (frequency);
    }

    juce::String parameterText (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        if (auto* parameter = state.getParameter (id))
            return parameter->getCurrentValueAsText();
        return {};
    }
} // namespace

const std::array<EqGraph::Band, 6>& EqGraph::bands()
{
    // The table's order gives the handle numbers: isFilterOff takes 0 as the high-pass and 5 as
    // the low-pass, and only the two mid bands have a Q.
    static const std::array<Band, 6> table { {
        { ParamId::eqHpf, nullptr, nullptr, "HPF", "HP" },
        { ParamId::eqLowFreq, ParamId::eqLowGain, nullptr, "LOW", "1" },
        { ParamId::eqLmFreq, ParamId::eqLmGain, ParamId::eqLmQ, "LOW MID", "2" },
        { ParamId::eqHmFreq, ParamId::eqHmGain, ParamId::eqHmQ, "HIGH MID", "3" },
        { ParamId::eqHighFreq, ParamId::eqHighGain, nullptr, "HIGH", "4" },
        { ParamId::eqLpf, nullptr, nullptr, "LPF", "LP" },
    } };
    return table;
}

EqGraph::EqGraph (juce::AudioProcessorValueTreeState& state) : parameters (state)
{
    // An impossible high-pass value makes the first refresh always rebuild the curve.
    cachedSettings.highPassFrequency = -1.0f;
    // While the component still has no size the plot is too narrow, so this sets cachedSettings
    // but leaves curve empty until resized.
    refreshFromParameters();
}

EqGraph::~EqGraph() = default;

float EqGraph::rawValue (const char* parameterId) const
{
    // An unknown id reads as 0.
    if (auto* value = parameters.getRawParameterValue (parameterId))
        return value->load (std::memory_order_relaxed);
    return 0.0f;
}

void EqGraph::refreshFromParameters()
{
    EqSettings settings;
    settings.highPassFrequency = rawValue (ParamId::eqHpf);
    settings.lowPassFrequency = rawValue (ParamId::eqLpf);
    settings.lowShelfFrequency = rawValue (ParamId::eqLowFreq);
    settings.lowShelfGain = rawValue (ParamId::eqLowGain);
    settings.lowMidFrequency = rawValue (ParamId::eqLmFreq);
    settings.lowMidGain = rawValue (ParamId::eqLmGain);
    settings.lowMidQ = rawValue (ParamId::eqLmQ);
    settings.highMidFrequency = rawValue (ParamId::eqHmFreq);
    settings.highMidGain = rawValue (ParamId::eqHmGain);
    settings.highMidQ = rawValue (ParamId::eqHmQ);
    settings.highShelfFrequency = rawValue (ParamId::eqHighFreq);
    settings.highShelfGain = rawValue (ParamId::eqHighGain);

    // Callers refresh on every drag step, wheel step and reset; unchanged settings cost neither a
    // rebuild nor a repaint.
    if (settings == cachedSettings)
        return;

    cachedSettings = settings;
    rebuildCurve();
    repaint();
}

//==============================================================================
juce::Rectangle<float> EqGraph::getPlotArea() const noexcept
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // For a 1300 by 400 component the plot starts at (45.5, 36) and is 1209 by 312.
    return { 0.035f * w, 0.09f * h, juce::jmax (0.0f, 0.93f * w), juce::jmax (0.0f, 0.78f * h) };
}

float EqGraph::frequencyToX (float frequency) const noexcept
{
    const auto plot = getPlotArea();
    // Three decades, 20 Hz to 20 kHz, run across the width on a log scale; 632 Hz (20·√1000) lands
    // half way, and anything below 20 Hz sits at the left edge.
    return plot.getX() + std::log (juce::jmax (frequency, 20.0f) / 20.0f) / std::log (1000.0f) * plot.getWidth();
}

float EqGraph::xToFrequency (float x) const noexcept
{
    const auto plot = getPlotArea();
    // Positions outside the plot clamp to its ends, and a zero-width plot gives 20 Hz.
    const auto t = plot.getWidth() > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - plot.getX()) / plot.getWidth()) : 0.0f;
    return 20.0f * std::pow (1000.0f, t);
}

float EqGraph::decibelsToY (float decibels) const noexcept
{
    const auto plot = getPlotArea();
    // 0 dB sits in the middle of the plot; with a 312-pixel plot, +9 dB is 78 pixels above the
    // middle.
    return plot.getY() + plot.getHeight() / 2.0f - decibels / plotRangeDb * plot.getHeight() / 2.0f;
}

float EqGraph::yToDecibels (float y) const noexcept
{
    const auto plot = getPlotArea();
    const auto half = plot.getHeight() / 2.0f;
    // A zero-height plot maps every y to 0 dB.
    return half > 0.0f ? (plot.getY() + half - y) / half * plotRangeDb : 0.0f;
}

bool EqGraph::isFilterOff (int handle) const noexcept
{
    if (handle == 0)
        return cachedSettings.highPassFrequency <= highPassOffHz;
    if (handle == 5)
        return cachedSettings.lowPassFrequency >= lowPassOffHz;
    return false;
}

juce::Point<float> EqGraph::getHandlePosition (int handle) const
{
    const auto& band = bands()[(size_t) handle];
    const auto x = frequencyToX (rawValue (band.frequencyId));
    // Bands without a gain, the two filters, sit at -3 dB while on and at 0 dB while off.
    const auto level = band.gainId != nullptr ? rawValue (band.gainId) : (isFilterOff (handle) ? 0.0f : -3.0f);
    return { x, decibelsToY (level) };
}

int EqGraph::findHandleAt (juce::Point<float> position) const
{
    // The search radius, 16 pixels scaled up beyond a width of 1300, shrinks to each closer hit,
    // so the nearest handle in range wins and a tie keeps the lower index.
    auto radius = 16.0f * juce::jmax (1.0f, (float) getWidth() / 1300.0f);
    int found = -1;

    for (int k = 0; k < (int) bands().size(); ++k)
    {
        const auto distance = position.getDistanceFrom (getHandlePosition (k));
        if (distance < radius)
        {
            radius = distance;
            found = k;
        }
    }
    return found;
}

void EqGraph::setParameterValue (const juce::String& parameterId, float plainValue)
{
    if (auto* parameter = parameters.getParameter (parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        // The plain value is snapped to a legal value of the range before it is normalised, so
        // dragged and wheeled values stay within the range.
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    }
}

//==============================================================================
void EqGraph::rebuildCurve()
{
    curve.clear();
    const auto plot = getPlotArea();
    if (plot.getWidth() < 4.0f)
        return;

    // One segment per two pixels, at least 64: a 1209-pixel plot gives 604 segments and 605
    // points.
    const int segments = juce::jmax (64, (int) plot.getWidth() / 2);
    for (int i = 0; i <= segments; ++i)
    {
        const auto x = plot.getX() + (float) i * plot.getWidth() / (float) segments;
        const auto level = juce::jlimit (-curveLimitDb, curveLimitDb,
                                         (float) eqMagnitudeDb (cachedSettings, xToFrequency (x), graphSampleRate));
        // y stays within 6 pixels of the plot, and drawCurve's clip hides all but 2 of them.
        const auto y = juce::jlimit (plot.getY() - 6.0f, plot.getBottom() + 6.0f, decibelsToY (level));

        if (i == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }
}

void EqGraph::resized()
{
    rebuildCurve();
}

//==============================================================================
void EqGraph::paintPanel (juce::Graphics& g) const
{
    // getBounds is the position in the parent, so g must be in the parent's coordinates.
    g.setColour (juce::Colour (0xff070707).withAlpha (0.92f));
    g.fillRect (getBounds());
    g.setColour (Theme::line.withAlpha (0.2f));
    g.drawRect (getBounds(), 1);
}

void EqGraph::paint (juce::Graphics& g)
{
    // Sizes are laid out for a 1300-pixel width and scaled from it by s.
    const auto s = (float) getWidth() / 1300.0f;
    const auto plot = getPlotArea();

    drawGrid (g, plot, s);

    if (! spectrum.empty() && eqOnFade > 0.01f)
        drawSpectrum (g, plot);

    if (! curve.isEmpty())
        drawCurve (g, plot, s);

    for (int k = 0; k < (int) bands().size(); ++k)
    {
        drawHandle (g, k, s);
        // Each tag follows its own handle, so a later handle can cover an earlier tag.
        if (k == dragIndex || k == hoverIndex)
            drawValueTag (g, k, plot, s);
    }

    g.setColour (Theme::dim.withAlpha (0.7f));
    g.setFont (Theme::monoFont (10.0f * s, 0.18f));
    g.drawText ("DRAG A POINT  //  SCROLL = Q  //  DOUBLE-CLICK = RESET",
                juce::Rectangle<float> (plot.getX(), 4.0f * s, plot.getWidth(), 14.0f * s),
                juce::Justification::centredRight, false);
}

void EqGraph::drawGrid (juce::Graphics& g, juce::Rectangle<float> plot, float s) const
{
    const auto labelFont = Theme::monoFont (10.5f * s, 0.08f);

    for (int f : { 30, 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        // Flooring puts the one-pixel lines on whole pixels; the 100, 1K and 10K lines are drawn
        // brighter.
        const auto x = std::floor (frequencyToX ((float) f));
        const bool major = f == 100 || f == 1000 || f == 10000;
        g.setColour (Theme::line.withAlpha (major ? 0.9f : 0.5f));
        g.fillRect (x, plot.getY(), 1.0f, plot.getHeight());

        g.setColour (Theme::dim.withAlpha (0.8f));
        g.setFont (labelFont);
        g.drawText (gridLabel (f), juce::Rectangle<float> (x - 25.0f * s, plot.getBottom() + 5.0f * s, 50.0f * s, 14.0f * s),
                    juce::Justification::centred, false);
    }

    for (int db : { -12, -6, 0, 6, 12 })
    {
        const auto y = std::floor (decibelsToY ((float) db));
        // The 0 dB line is accent-coloured and brightens with eqOnFade.
        g.setColour (db == 0 ? Theme::accent.withAlpha (0.2f * eqOnFade + 0.25f) : Theme::line.withAlpha (0.6f));
        g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);

        g.setColour (Theme::dim.withAlpha (0.8f));
        g.setFont (labelFont);
        g.drawText ((db > 0 ? "+" : "") + juce::String (db),
                    juce::Rectangle<float> (plot.getX() - 38.0f * s, y - 7.0f * s, 34.0f * s, 14.0f * s),
                    juce::Justification::centredRight, false);
    }

    // The zone where a bass's fundamentals live, from the low B string up.
    const auto lowB = frequencyToX (31.0f);
    g.setColour (Theme::accent.withAlpha (0.03f));
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (lowB, plot.getY(), frequencyToX (400.0f), plot.getBottom()));
    g.setColour (Theme::accent.withAlpha (0.25f));
    g.fillRect (lowB, plot.getY(), 1.0f, plot.getHeight());
    g.setColour (Theme::dim.withAlpha (0.6f));
    g.setFont (Theme::monoFont (9.5f * s, 0.2f));
    g.drawText ("FUNDAMENTALS  //  LOW B 31 HZ",
                juce::Rectangle<float> (lowB + 5.0f * s, plot.getY() + 4.0f * s, 260.0f * s, 12.0f * s),
                juce::Justification::centredLeft, false);
}

void EqGraph::drawSpectrum (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto n = (int) spectrum.size();
    juce::Path area;
    area.startNewSubPath (plot.getX(), plot.getBottom());

    for (int k = 0; k < n; ++k)
    {
        // Bands are spaced evenly over 8.6 octaves from 40 Hz, each drawn at its middle: with 43
        // bands each spans 0.2 octave and the first centres near 42.9 Hz. Height grows with the
        // square of the clamped value, up to 85% of the plot.
        const auto centre = 40.0f * std::pow (2.0f, ((float) k + 0.5f) * 8.6f / (float) n);
        const auto v = juce::jlimit (0.0f, 1.0f, spectrum[(size_t) k]);
        area.lineTo (frequencyToX (centre), plot.getBottom() - 0.85f * plot.getHeight() * v * v);
    }

    area.lineTo (plot.getRight(), plot.getBottom());
    area.closeSubPath();

    g.setColour (Theme::accent.withAlpha (0.1f * eqOnFade));
    g.fillPath (area);
    g.setColour (Theme::accent.withAlpha (0.22f * eqOnFade));
    g.strokePath (area, juce::PathStrokeType (1.0f));
}

void EqGraph::drawCurve (juce::Graphics& g, juce::Rectangle<float> plot, float s) const
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (plot.expanded (2.0f).getSmallestIntegerContainer());

    // The curve keeps 30% of its strength when eqOnFade is 0.
    const auto m = 0.7f * eqOnFade + 0.3f;
    const auto zeroY = decibelsToY (0.0f);

    // A closed copy of the curve along the 0 dB line shades the area between the curve and zero.
    auto area = curve;
    area.lineTo (plot.getRight(), zeroY);
    area.lineTo (plot.getX(), zeroY);
    area.closeSubPath();
    g.setColour (Theme::accent.withAlpha (0.1f * m));
    g.fillPath (area);

    using Stroke = juce::PathStrokeType;
    g.setColour (Theme::accent.withAlpha (0.18f * m));
    g.strokePath (curve, Stroke (8.0f * s, Stroke::curved, Stroke::rounded));
    g.setColour (Theme::highlight.withAlpha (0.95f * m));
    // The core stroke stays at least 1.2 pixels wide when s is small.
    g.strokePath (curve, Stroke (juce::jmax (2.0f * s, 1.2f), Stroke::curved, Stroke::rounded));
}

void EqGraph::drawHandle (juce::Graphics& g, int handle, float s) const
{
    const auto centre = getHandlePosition (handle);
    const bool active = handle == dragIndex || handle == hoverIndex;
    const auto r = (active ? 9.0f : 7.0f) * s;

    auto outline = Theme::dim;
    // A switched-off filter gets no glow and keeps the dim outline.
    if (! isFilterOff (handle))
    {
        Theme::drawRadialGlow (g, centre, 2.6f * r, Theme::accent, (active ? 0.5f : 0.25f) * eqOnFade);
        outline = Theme::highlight.withAlpha (0.5f * eqOnFade + 0.5f);
    }

    const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);
    g.setColour (juce::Colour (0xff0a0908));
    g.fillEllipse (disc);
    g.setColour (outline);
    g.drawEllipse (disc, 1.6f * s + 0.4f);
    g.setFont (Theme::monoFont (9.5f * s, 0.1f));
    g.drawText (bands()[(size_t) handle].mark, disc, juce::Justification::centred, false);
}

void EqGraph::drawValueTag (juce::Graphics& g, int handle, juce::Rectangle<float> plot, float s) const
{
    const auto& band = bands()[(size_t) handle];
    // Frequency, then gain and Q where the band has them, each as the parameter's own text.
    auto text = juce::String (band.label) + "  " + parameterText (parameters, band.frequencyId);
    if (band.gainId != nullptr)
        text << "  " << parameterText (parameters, band.gainId);
    if (band.qId != nullptr)
        text << "  " << parameterText (parameters, band.qId);

    const auto font = Theme::monoFont (12.0f * s, 0.04f);
    const auto width = font.getStringWidthFloat (text) + 16.0f * s;
    const auto height = 22.0f * s;
    const auto centre = getHandlePosition (handle);

    // The left bound wins when the tag is wider than the plot.
    auto x = juce::jmin (centre.x - width / 2.0f, plot.getRight() - width);
    x = juce::jmax (x, plot.getX());
    auto y = centre.y - 37.0f * s;
    // A tag that would start above the component moves below the handle instead.
    if (y < 0.0f)
        y = centre.y + 16.0f * s;

    const juce::Rectangle<float> box (x, y, width, height);
    g.setColour (juce::Colour (0xf0090807));
    g.fillRect (box);
    g.setColour (Theme::accent.withAlpha (0.8f));
    g.drawRect (box, 1.0f);
    g.setColour (Theme::highlight);
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, false);
}

//==============================================================================
void EqGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto h = findHandleAt (e.position);
    setMouseCursor (h >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    if (h != hoverIndex)
    {
        hoverIndex = h;
        repaint();
    }
}

void EqGraph::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex != -1)
    {
        hoverIndex = -1;
        repaint();
    }
}

void EqGraph::setGestures (int handle, bool begin)
{
    // Only frequency and gain, the two values a drag writes; mouseDown begins these and mouseUp
    // ends them, one end for each begin.
    const auto& band = bands()[(size_t) handle];
    for (auto* id : { band.frequencyId, band.gainId })
        if (id != nullptr)
            if (auto* parameter = parameters.getParameter (id))
                begin ? parameter->beginChangeGesture() : parameter->endChangeGesture();
}

void EqGraph::mouseDown (const juce::MouseEvent& e)
{
    dragIndex = findHandleAt (e.position);
    if (dragIndex < 0)
        return;

    // Keeping the grab offset stops the handle from jumping to the pointer when the press lands
    // off its centre.
    grabOffset = e.position - getHandlePosition (dragIndex);
    setGestures (dragIndex, true);
}

void EqGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0)
        return;

    const auto& band = bands()[(size_t) dragIndex];
    // x always sets the frequency; y sets the gain only for bands that have one, so the filters
    // move only sideways.
    setParameterValue (band.frequencyId, xToFrequency (e.position.x - grabOffset.x));
    if (band.gainId != nullptr)
        setParameterValue (band.gainId, yToDecibels (e.position.y - grabOffset.y));
    // Refreshing here makes the curve follow the handle during the drag.
    refreshFromParameters();
}

void EqGraph::mouseUp (const juce::MouseEvent&)
{
    if (dragIndex >= 0)
        setGestures (dragIndex, false);
    dragIndex = -1;
    repaint();
}

void EqGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto handle = findHandleAt (e.position);
    if (handle < 0)
        return;

    const auto& band = bands()[(size_t) handle];
    // Each of frequency, gain and Q that the band has returns to its default as a gesture of its
    // own.
    for (auto* id : { band.frequencyId, band.gainId, band.qId })
        if (id != nullptr)
            if (auto* parameter = parameters.getParameter (id))
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
                parameter->endChangeGesture();
            }
    refreshFromParameters();
}

void EqGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto handle = findHandleAt (e.position);
    if (handle < 0)
        return;

    // A purely horizontal wheel event counts as a step down.
    auto direction = wheel.deltaY > 0.0f ? 1 : -1;
    if (wheel.isReversed)
        direction = -direction;

    const auto& band = bands()[(size_t) handle];
    // A band with a Q changes its Q (1.0 becomes 1.12 a step up); otherwise the gain moves by 0.5
    // dB, and the filters move in frequency (100 Hz becomes 106 Hz a step up).
    if (band.qId != nullptr)
        setParameterValue (band.qId, rawValue (band.qId) * (direction > 0 ? qStep : qStepDown));
    else if (band.gainId != nullptr)
        setParameterValue (band.gainId, rawValue (band.gainId) + 0.5f * (float) direction);
    else
        setParameterValue (band.frequencyId, rawValue (band.frequencyId) * (direction > 0 ? filterStep : filterStepDown));
    refreshFromParameters();
}
} // namespace tn::ui
