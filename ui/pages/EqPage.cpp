/*
 * Builds the EQ page: a response graph, an on switch and twelve dials described by a static table.
 * refresh is called repeatedly. It eases fade toward the switch state and passes that value to the
 * graph, the dial intensities and the spectrum copy. layoutControls, drawBackground and
 * paintOverChildren all place items with dialCentreX in design pixels, multiplied by scale(). The
 * plate and captions are drawn into the cached background, which is why the switch invalidates it.
 */
#include "ui/pages/EqPage.h"

#include "BinaryData.h"
#include "engine/ParameterLayout.h"
#include "engine/TharnokeProcessor.h"
#include "ui/SpectrumAnalyser.h"
#include "ui/Theme.h"

#include <cmath>

namespace tn::ui
{
namespace
{
    // Groups of dials under one caption bar: first and last dial of each.
    constexpr std::array<std::pair<int, int>, 6> groups { { { 0, 0 }, { 1, 2 }, { 3, 5 }, { 6, 8 }, { 9, 10 }, { 11, 11 } } };
} // namespace

// The table is built once as a function-local static. Row i configures dials[i] and
// attachments[i], and its column is the group index 0..5 that dialCentreX uses for spacing.
const std::array<EqPage::DialRow, 12>& EqPage::dialRows()
{
    static const std::array<DialRow, 12> rows { {
        { ParamId::eqHpf, "HIGH-PASS", "FREQ", 0, false, "24 dB/oct high-pass (OFF at 20 Hz): clears sub rumble below the low B" },
        { ParamId::eqLowFreq, "LOW", "FREQ", 1, false, "frequency of the low shelf" },
        { ParamId::eqLowGain, "LOW", "GAIN", 1, true, "+-15 dB low shelf" },
        { ParamId::eqLmFreq, "LOW MID", "FREQ", 2, false, "the box lives around 250-500 Hz" },
        { ParamId::eqLmGain, "LOW MID", "GAIN", 2, true, "+-15 dB bell" },
        { ParamId::eqLmQ, "LOW MID", "Q", 2, false, "width of the bell (higher = narrower)" },
        { ParamId::eqHmFreq, "HIGH MID", "FREQ", 3, false, "definition and growl live around 1-2.5 kHz" },
        { ParamId::eqHmGain, "HIGH MID", "GAIN", 3, true, "+-15 dB bell" },
        { ParamId::eqHmQ, "HIGH MID", "Q", 3, false, "width of the bell (higher = narrower)" },
        { ParamId::eqHighFreq, "HIGH", "FREQ", 4, false, "frequency of the high shelf" },
        { ParamId::eqHighGain, "HIGH", "GAIN", 4, true, "+-15 dB high shelf" },
        { ParamId::eqLpf, "LOW-PASS", "FREQ", 5, false, "12 dB/oct low-pass (OFF at the top): tames distortion fizz" },
    } };
    return rows;
}

float EqPage::dialCentreX (int dial) noexcept
{
    // Dial centres sit 104 apart, with 30 more per group and a 62 offset. Dial 0 lands at 114 and
    // dial 11 (column 5) at 150 + 1196 + 62 = 1408. dial must be 0..11, since the table is indexed
    // without a check.
    return (float) dialRows()[(size_t) dial].column * 30.0f + ((float) dial + 0.5f) * 104.0f + 62.0f;
}

EqPage::EqPage (TharnokeProcessor& p)
    : Page (p, 0.0f, 1248.0f, 0.0f, 3008.0f, BinaryData::page_dark_jpg, BinaryData::page_dark_jpgSize),
      graph (p.parameters)
{
    addAndMakeVisible (graph);

    for (size_t i = 0; i < dials.size(); ++i)
    {
        const auto& row = dialRows()[i];
        // The accessible name joins the group and kind, for example "LOW MID Q".
        detail::setupDial (dials[i], p.parameters, row.parameterId, juce::String (row.group) + " " + row.kind,
                           attachments[i], *this, row.tooltip);
        dials[i].bipolar = row.bipolar;
    }

    eqToggle.setTitle ("EQ on/off");
    // The switch is attached only when the eqOn parameter is found.
    if (auto* parameter = p.parameters.getParameter (ParamId::eqOn))
        eqToggle.attach (*parameter);
    // The plate and captions in the cached background are drawn lit or unlit.
    eqToggle.onToggle = [this] (bool) { invalidateBackground(); };
    addAndMakeVisible (eqToggle);
}

EqPage::~EqPage() = default;

void EqPage::refresh()
{
    const auto previousFade = fade;
    const auto target = eqToggle.on ? 1.0f : 0.0f;
    // fade closes 30% of the gap on each call and snaps to the target within 0.003. Going from 1
    // to 0 takes 0.7, 0.49, 0.343 and so on, and snaps to 0 after 17 calls.
    fade += (target - fade) * 0.3f;
    if (std::abs (fade - target) < 0.003f)
        fade = target;

    // The graph is repainted only when its copy differs by more than 0.002.
    if (std::abs (fade - graph.eqOnFade) > 0.002f)
    {
        graph.eqOnFade = fade;
        graph.repaint();
    }

    // Switched off, the dials dim to 0.4.
    const auto amount = 0.6f * fade + 0.4f;
    // Switched on, the dial amount is 1.0. A dial is repainted only when its amount moves by more
    // than 0.003.
    for (auto& dial : dials)
        if (std::abs (amount - dial.amount) > 0.003f)
        {
            dial.amount = amount;
            dial.repaint();
        }

    graph.refreshFromParameters();

    // The spectrum is copied only while an analyser is set and the unit isn't fully faded out.
    // When the EQ is off, the graph keeps its last spectrum.
    if (analyser != nullptr && fade > 0.01f)
    {
        graph.spectrum.assign (analyser->bands.begin(), analyser->bands.end());
        graph.repaint();
    }

    // The page repaints only while fade is changing, because the veil drawn in paintOverChildren
    // depends on it.
    if (std::abs (fade - previousFade) > 1.0e-6f)
        repaint();
}

// The lambda rounds each design coordinate after multiplying by s. Every dial is an 80 x 80 box
// centred on dialCentreX at y 460.
void EqPage::layoutControls()
{
    const auto s = scale();
    auto box = [s] (float x, float y, float w, float h)
    {
        return juce::Rectangle<int> (juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s),
                                     juce::roundToInt (h * s));
    };

    eqToggle.setBounds (box (40.0f, 34.0f, 32.0f, 32.0f));
    graph.setBounds (box (40.0f, 82.0f, 1424.0f, 312.0f));
    for (size_t i = 0; i < dials.size(); ++i)
        dials[i].setBounds (box (dialCentreX ((int) i) - 40.0f, 460.0f, 80.0f, 80.0f));
}

// Paints the cached layer: the unit panel, one caption bar per group, the kind labels and the
// graph's panel. Lit or unlit colours follow the switch at the moment of painting.
void EqPage::drawBackground (juce::Graphics& g)
{
    const auto s = scale();
    const bool lit = eqToggle.on;

    drawUnitPanel (g, { 16.0f * s, 14.0f * s, 1472.0f * s, 596.0f * s }, "POST-CAB EQ",
                   "UNIT TN-E6  //  HPF  LOW  LOW-MID  HIGH-MID  HIGH  LPF", lit);

    const auto groupFont = Theme::font (15.0f * s, 3, 0.28f);
    for (const auto& [first, last] : groups)
    {
        // A group bar spans from 46.8 left of its first dial's centre to 46.8 right of its last.
        // Group {3, 5} runs from 486 - 46.8 = 439.2 to 694 + 46.8 = 740.8, and its caption comes
        // from the first dial's row.
        const auto left = dialCentreX (first) - 46.8f;
        const auto right = dialCentreX (last) + 46.8f;
        g.setColour ((lit ? Theme::accent : Theme::dim).withAlpha (0.7f));
        g.fillRect (juce::Rectangle<float> (left * s, 414.0f * s, (right - left) * s, 2.0f * s));

        g.setColour (lit ? Theme::silver : Theme::dim);
        g.setFont (groupFont);
        g.drawText (dialRows()[(size_t) first].group,
                    juce::Rectangle<float> (left * s, 418.0f * s, (right - left) * s, 20.0f * s),
                    juce::Justification::centred, false);
    }

    g.setColour (Theme::dim);
    g.setFont (Theme::font (12.0f * s, 3, 0.2f));
    for (size_t i = 0; i < dials.size(); ++i)
        g.drawText (dialRows()[i].kind,
                    juce::Rectangle<float> ((dialCentreX ((int) i) - 50.0f) * s, 444.0f * s, 100.0f * s, 14.0f * s),
                    juce::Justification::centred, false);

    graph.paintPanel (g);
}

// Paints the value readouts above the child dials on every repaint. A readout turns the highlight
// colour while its dial is hovered or pressed.
void EqPage::paintOverChildren (juce::Graphics& g)
{
    const auto s = scale();
    g.setFont (Theme::monoFont (12.0f * s, 0.04f));

    for (size_t i = 0; i < dials.size(); ++i)
    {
        auto& dial = dials[i];
        const auto colour = (dial.hovered || dial.pressed) ? Theme::highlight : (fade > 0.5f ? Theme::text : Theme::dim);
        g.setColour (colour);
        g.drawText (dial.getTextFromValue (dial.getValue()),
                    juce::Rectangle<float> ((dialCentreX ((int) i) - 56.0f) * s, 544.0f * s, 112.0f * s, 16.0f * s),
                    juce::Justification::centred, false);
    }

    // The veil reaches 0.4 alpha when fully off. It starts at y 78, below the header, so the
    // switch at y 34..66 stays clear of it.
    if (fade < 0.999f)
    {
        g.setColour (juce::Colour (0xff050505).withAlpha ((1.0f - fade) * 0.4f));
        g.fillRect (juce::Rectangle<float> (16.0f * s, 78.0f * s, 1472.0f * s, 532.0f * s));
    }
}
} // namespace tn::ui
