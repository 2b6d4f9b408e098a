/*
 * Binds the studio page's controls to processor parameters, lays them out, animates them and lets
 * the user drag crossover lines. The constructor attaches twelve dials, two module toggles, two
 * latch buttons and a type switch. layoutControls places them on a 1504-unit-wide page, scaled to
 * the component's width. On each tick, refresh eases the two unit fades, pulls meter,
 * gain-reduction and spectrum readings from the processor, and chooses between a full repaint and
 * a repaint of the live area only. The geometry methods map hertz and decibels onto log axes, and
 * both the drawing code and the mouse handlers use them. mouseMove hit-tests the lines, and a
 * press on a line opens a host change gesture that mouseDrag updates and mouseUp closes, with
 * dragLine carrying the line between these calls.
 */
#include "ui/pages/StudioPage.h"

#include "BinaryData.h"
#include "engine/ParameterLayout.h"
#include "engine/TharnokeProcessor.h"
#include "engine/dsp/Decibels.h"
#include "ui/SpectrumAnalyser.h"

#include <cmath>
#include <utility>

namespace tn::ui
{
namespace
{
// The distance for grabbing a crossover line, in page units; mouseMove multiplies it by scale(),
// so on a 752-pixel-wide page it is 3.5 pixels.
constexpr float lineTolerance = 7.0f;
constexpr float fadeRate = 0.3f;
constexpr float fadeSnap = 0.003f;
// Per-tick decay factor used by peakHold.
constexpr float meterFall = 0.85f;

// One band's entries for the constructor; the table order LOW, MID, HIGH matches the indices of
// driveDials and mixDials.
struct BandDials
{
    const char* name;
    const char* driveId;
    const char* mixId;
    const char* driveTooltip;
};

constexpr std::array<BandDials, 3> bandDials { {
    { "LOW", ParamId::satLowDrive, ParamId::satLowMix,
      "saturation of the low band (keep it low for a clean foundation)" },
    { "MID", ParamId::satMidDrive, ParamId::satMidMix, "saturation of the mid band: density and growl" },
    { "HIGH", ParamId::satHighDrive, ParamId::satHighMix, "saturation of the high band: pick attack and clank" },
} };

// Looks up the parameter that the toggles, buttons and switch attach to by reference; an unknown
// id trips the assertion in debug builds.
juce::RangedAudioParameter& parameterFor (TharnokeProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

// Scales page units and rounds each value separately, e.g. x 40 and w 32 at s 0.5 give 20 and 16.
juce::Rectangle<int> scaledRect (float x, float y, float w, float h, float s)
{
    return { juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s), juce::roundToInt (h * s) };
}

// Covers 30% of the remaining distance per call and snaps once within 0.003. From 0 towards 1 this
// gives 0.3, 0.51, 0.657 and so on, reaching exactly 1 on the 17th call, so refresh can see the
// fades stop changing.
void easeFade (float& fade, float target) noexcept
{
    fade += (target - fade) * fadeRate;

    if (std::abs (fade - target) <= fadeSnap)
        fade = target;
}

// Repaints only when the amount moves by more than 0.003, so settled fades cause no dial repaints.
void setDialAmount (DialKnob& dial, float amount)
{
    if (std::abs (dial.amount - amount) > 0.003f)
    {
        dial.amount = amount;
        dial.repaint();
    }
}

// A higher reading is taken at once; otherwise the held value decays, e.g. 1.0 followed by silence
// becomes 0.85, then 0.7225.
float peakHold (float held, float latest) noexcept
{
    return latest > held ? latest : held * meterFall;
}
} // namespace

StudioPage::StudioPage (TharnokeProcessor& p)
    : Page (p, 0.0f, 1248.0f, 0.0f, 3008.0f, BinaryData::page_dark_jpg, BinaryData::page_dark_jpgSize)
    , phaseButton (parameterFor (p, ParamId::subPhase), "PHASE  INV")
    , splitButton (parameterFor (p, ParamId::subSplit), "SPLIT")
    , typeSwitch (parameterFor (p, ParamId::satType), saturationTypeChoices())
{
    // There are twelve addDial calls: three sub dials, two per band and three more. Reserving
    // keeps the vector from reallocating while each new slot is handed to setupDial by reference.
    dialAttachments.reserve (12);

    // Each dial gets its own attachment slot, owned by the page's vector, which is passed to
    // setupDial along with the id, label and tooltip.
    const auto addDial = [this] (DialKnob& dial, const char* id, const juce::String& label, const char* tooltip)
    {
        dialAttachments.emplace_back();
        detail::setupDial (dial, processor.parameters, id, label, dialAttachments.back(), *this, tooltip);
    };

    addDial (subLevelDial, ParamId::subLevel, "SUB LEVEL", "level of the clean sub added after the cab and EQ");
    addDial (subXoverDial, ParamId::subXover, "SUB X-OVER",
             "the sub keeps everything below this frequency (24 dB/oct)");
    addDial (subCompDial, ParamId::subComp, "SUB COMP", "evens out the sub (slow: never wobbles the fundamental)");
    subLevelDial.bipolar = true;

    // Labels are built from the table's name, e.g. "MID DRIVE" and "MID MIX".
    for (size_t i = 0; i < bandDials.size(); ++i)
    {
        const auto name = juce::String (bandDials[i].name);
        addDial (driveDials[i], bandDials[i].driveId, name + " DRIVE", bandDials[i].driveTooltip);
        addDial (mixDials[i], bandDials[i].mixId, name + " MIX", "how much of the saturated band is blended in");
    }

    addDial (lowMidDial, ParamId::satXLow, "LOW / MID", "crossover between the low and the mid band");
    addDial (midHighDial, ParamId::satXHigh, "MID / HIGH", "crossover between the mid and the high band");
    addDial (outputDial, ParamId::satOutput, "SAT OUTPUT", "output trim of the saturation unit");
    outputDial.bipolar = true;

    subToggle.setTitle ("Sub on/off");
    subToggle.attach (parameterFor (p, ParamId::subOn));
    // drawBackground paints the plates lit or dim from the on/off parameters, so a toggle must
    // invalidate the cached background, not just repaint.
    subToggle.onToggle = [this] (bool) { invalidateBackground(); };
    satToggle.setTitle ("Saturation on/off");
    satToggle.attach (parameterFor (p, ParamId::satOn));
    satToggle.onToggle = [this] (bool) { invalidateBackground(); };

    phaseButton.setTooltip (
        "Flips the polarity of the sub: try it if the low end gets thinner when the sub comes in");
    splitButton.setTooltip ("High-passes the amp at the same crossover, so sub + amp sum flat (off = the sub layers "
                            "under the full amp)");
    typeSwitch.setTooltip ("TUBE soft / asymmetric, TAPE smooth / symmetric, FUZZ hard");

    for (auto* c : std::initializer_list<juce::Component*> { &subToggle, &satToggle, &phaseButton, &splitButton,
                                                             &typeSwitch })
        addAndMakeVisible (c);

    // The sub graph draws its polarity caption and the amp curve from these parameters, so either
    // change needs a repaint.
    phaseButton.onChange = [this] { repaint(); };
    splitButton.onChange = [this] { repaint(); };
}

StudioPage::~StudioPage() = default;

// The order is relied on: refresh and paintOverChildren fade the first three entries with subFade
// and the rest with satFade.
std::array<DialKnob*, 12> StudioPage::dials()
{
    return { &subLevelDial, &subXoverDial, &subCompDial, &driveDials[0], &mixDials[0], &driveDials[1],
             &mixDials[1],  &driveDials[2], &mixDials[2], &lowMidDial,   &midHighDial, &outputDial };
}

float StudioPage::parameterValue (const char* id) const
{
    // Returns the value in the parameter's own units (hertz for the crossovers), not normalised.
    return processor.parameters.getRawParameterValue (id)->load();
}

juce::RangedAudioParameter* StudioPage::lineParameter (int line) const
{
    static constexpr std::array<const char*, 3> ids { ParamId::subXover, ParamId::satXLow, ParamId::satXHigh };
    // Index 0 is the sub crossover, 1 is low/mid and 2 is mid/high; -1 or any other index yields
    // nullptr, which the mouse handlers treat as no line.
    return line >= 0 && line < 3 ? processor.parameters.getParameter (ids[(size_t) line]) : nullptr;
}

//==============================================================================
juce::Rectangle<float> StudioPage::subPlotArea() const
{
    const auto s = scale();
    return { 54.0f * s, 98.0f * s, 444.0f * s, 196.0f * s }; // the sub graph (40, 82, 472, 236) inset 14/16/14/24
}

juce::Rectangle<float> StudioPage::bandGraphArea() const
{
    return juce::Rectangle<float> (576.0f, 82.0f, 888.0f, 236.0f) * scale();
}

float StudioPage::bandFrequencyToX (float hz) const
{
    const auto s = scale();
    // Log axis over a factor of 1000 from 20 Hz: 20 Hz lands at x 576, 20 kHz at 1464, and about
    // 632 Hz halfway at 1020, all times scale; it is not clamped.
    return 576.0f * s + std::log (hz / 20.0f) / std::log (1000.0f) * 888.0f * s;
}

float StudioPage::bandXToFrequency (float x) const
{
    const auto s = scale();
    // Clamping first makes positions left or right of the graph give 20 Hz or 20 kHz.
    const auto t = juce::jlimit (0.0f, 1.0f, (x - 576.0f * s) / (888.0f * s));
    return 20.0f * std::pow (1000.0f, t);
}

float StudioPage::subFrequencyToX (float hz) const
{
    const auto plot = subPlotArea();
    // Log axis over a factor of 100: 20 Hz at the plot's left edge, 200 Hz at its centre and 2 kHz
    // at its right.
    return plot.getX() + std::log (hz / 20.0f) / std::log (100.0f) * plot.getWidth();
}

float StudioPage::subDecibelsToY (float db) const
{
    const auto plot = subPlotArea();
    // Clamped, so -18 dB lands halfway and anything above 0 dB sticks to the top.
    return plot.getY() + juce::jlimit (0.0f, 1.0f, -db / 36.0f) * plot.getHeight();
}

float StudioPage::drawnMidHighFrequency() const
{
    // With low 300 Hz and high 500 Hz the line is drawn at 600 Hz; with high 800 Hz it stays at
    // 800.
    return juce::jmax (2.0f * parameterValue (ParamId::satXLow), parameterValue (ParamId::satXHigh));
}

namespace
{
/** A response magnitude in dB on the sub plot's scale, never below -60 dB. */
float plotDecibels (float magnitude) noexcept
{
    // Zero and negative magnitudes also give -60 dB, keeping log10 away from them.
    return magnitude > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (magnitude)) : -60.0f;
}

/** (f / fc)^4: the fourth-order crossover's ratio, so the low and high parts sum to one. */
float crossoverRatio (float hz, float crossoverHz) noexcept
{
    return std::pow (hz / crossoverHz, 4.0f);
}
} // namespace

float StudioPage::subCurveDb (float hz, float crossoverHz, float gain)
{
    // Low-pass part gain/(1+r). With gain 1 at the crossover, r = 1 gives 0.5, about -6 dB; an
    // octave above, r = 16 gives 1/17, about -24.6 dB.
    return plotDecibels (gain / (1.0f + crossoverRatio (hz, crossoverHz)));
}

float StudioPage::subGain (float levelDb)
{
    return decibelsToGain (levelDb);
}

float StudioPage::ampCurveDb (float hz, float crossoverHz, bool split)
{
    if (! split)
        return 0.0f;

    // High-pass part r/(1+r), the complement of subCurveDb's 1/(1+r); at the crossover both parts
    // are 0.5.
    const auto w = crossoverRatio (hz, crossoverHz);
    return plotDecibels (w / (1.0f + w));
}

//==============================================================================
void StudioPage::refresh()
{
    // With studio bypass on, both fades head to 0 whatever the toggles say.
    const auto studioOn = ! parameterOn (ParamId::studioBypass);
    // Kept so the fade comparison below can decide between a full repaint and a live-area repaint.
    const auto fadesBefore = std::make_pair (subFade, satFade);
    easeFade (subFade, subToggle.on && studioOn ? 1.0f : 0.0f);
    easeFade (satFade, satToggle.on && studioOn ? 1.0f : 0.0f);

    auto all = dials();

    for (size_t i = 0; i < all.size(); ++i)
        setDialAmount (*all[i], (i < 3 ? subFade : satFade) * 0.65f + 0.35f);

    phaseButton.amount = subFade;
    splitButton.amount = subFade;
    typeSwitch.amount = satFade;

    subMeter = peakHold (subMeter, processor.cleanSub.meterLevel.load());
    // Gain reduction is smoothed by 30% per tick in both directions rather than peak-held.
    subGainReduction += (processor.cleanSub.compressor.gainReductionDb.load() - subGainReduction) * 0.3f;

    for (size_t i = 0; i < bandLevels.size(); ++i)
        bandLevels[i] = peakHold (bandLevels[i], processor.saturator.bandLevel[i].load());

    // Without an analyser, spectrum keeps its last values.
    if (analyser != nullptr)
        std::copy (analyser->bands.begin(), analyser->bands.end(), spectrum.begin());

    // While the sections fade, everything dims; otherwise only the graphs and meters move.
    if (std::make_pair (subFade, satFade) != fadesBefore)
        repaint();
    else
        for (const auto& r : liveArea())
            repaint (r);
}

//==============================================================================
void StudioPage::mouseMove (const juce::MouseEvent& e)
{
    const auto s = scale();
    const auto mx = e.position.x, my = e.position.y;
    const auto tolerance = lineTolerance * s;
    // Both graphs share the rows from y 82 to 318 (82 + 236) in page units.
    const auto inGraphRows = my >= 82.0f * s && my < 318.0f * s;
    auto line = -1;

    if (inGraphRows && mx >= 40.0f * s && mx < 512.0f * s)
    {
        if (std::abs (mx - subFrequencyToX (parameterValue (ParamId::subXover))) <= tolerance)
            line = 0;
    }
    else if (inGraphRows && mx >= 576.0f * s && mx < 1464.0f * s)
    {
        // The low/mid line is tested first, so when both lines are within tolerance the low/mid
        // one wins.
        if (std::abs (mx - bandFrequencyToX (parameterValue (ParamId::satXLow))) <= tolerance)
            line = 1;
        else if (std::abs (mx - bandFrequencyToX (parameterValue (ParamId::satXHigh))) <= tolerance)
            line = 2;
    }

    setHoverLine (line);
}

void StudioPage::mouseExit (const juce::MouseEvent&)
{
    // Off the page (or onto one of its controls) no line is under the mouse any more.
    setHoverLine (-1);
}

void StudioPage::setHoverLine (int line)
{
    // The cursor is set on every move, but a repaint happens only when the hovered line changes,
    // so the drawing can highlight it.
    setMouseCursor (line >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);

    if (line != hoverLine)
    {
        hoverLine = line;
        repaint();
    }
}

void StudioPage::mouseDown (const juce::MouseEvent& e)
{
    // Re-runs the hit test at the press point, so a click without an earlier move still finds the
    // line under it.
    mouseMove (e);
    dragLine = hoverLine;

    if (auto* parameter = lineParameter (dragLine))
    {
        // mouseUp closes this gesture through dragLine. The immediate mouseDrag jumps the
        // parameter to the clicked position.
        parameter->beginChangeGesture();
        mouseDrag (e);
    }
}

void StudioPage::mouseDrag (const juce::MouseEvent& e)
{
    auto* parameter = lineParameter (dragLine);

    // A press that missed every line leaves dragLine at -1, so its drags change nothing.
    if (parameter == nullptr)
        return;

    const auto s = scale();
    const auto mx = e.position.x;
    const auto hz = dragLine == 0
                        ? 20.0f * std::pow (100.0f, juce::jlimit (0.0f, 1.0f, (mx - 54.0f * s) / (444.0f * s)))
                        : bandXToFrequency (mx);
    const auto& range = parameter->getNormalisableRange();
    // snapToLegalValue keeps the frequency inside the parameter's own range before it is
    // normalised for the host.
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (hz)));
    repaint();
}

void StudioPage::mouseUp (const juce::MouseEvent&)
{
    if (auto* parameter = lineParameter (dragLine))
        parameter->endChangeGesture();

    dragLine = -1;
}

//==============================================================================
void StudioPage::layoutControls()
{
    // Each coordinate is in page units on the 1504-wide page and is rounded separately after
    // scaling.
    const auto s = scale();
    const auto place = [s] (juce::Component& c, float x, float y, float w, float h)
    { c.setBounds (scaledRect (x, y, w, h, s)); };

    place (subToggle, 40, 34, 32, 32);
    place (subLevelDial, 74, 378, 92, 92);
    place (subXoverDial, 230, 378, 92, 92);
    place (subCompDial, 386, 378, 92, 92);
    place (phaseButton, 60, 528, 196, 34);
    place (splitButton, 296, 528, 196, 34);
    place (satToggle, 576, 34, 32, 32);

    // Band columns are 212 units apart, and each mix dial sits 92 units right of its drive dial.
    static constexpr std::array<float, 3> driveX { 599.0f, 811.0f, 1023.0f };

    for (size_t i = 0; i < 3; ++i)
    {
        place (driveDials[i], driveX[i], 383, 82, 82);
        place (mixDials[i], driveX[i] + 92.0f, 383, 82, 82);
    }

    place (lowMidDial, 1229, 383, 82, 82);
    place (midHighDial, 1369, 383, 82, 82);
    place (outputDial, 1303.1f, 511.1f, 73.8f, 73.8f);
    place (typeSwitch, 1232, 32, 228, 34);
}

std::vector<juce::Rectangle<float>> StudioPage::obstacleBounds()
{
    // The two unit plates are added as the same rectangles drawBackground paints with
    // drawUnitPanel.
    auto result = Page::obstacleBounds();
    const auto s = scale();
    result.push_back (juce::Rectangle<float> (16.0f, 14.0f, 520.0f, 596.0f) * s);
    result.push_back (juce::Rectangle<float> (552.0f, 14.0f, 936.0f, 596.0f) * s);
    return result;
}
} // namespace tn::ui
