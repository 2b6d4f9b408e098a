/*
 * Draws the bottom strip with the gate, output, tuner and expander controls and a donate button.
 * The constructor connects the switches to handlers that dim dials, update the tuner flag and
 * repaint. update is called repeatedly: it reads the processor's atomic values, smooths lamp and
 * meter values, and repaints only the small rectangles that changed. paint draws the static chrome
 * and labels; paintOverChildren adds the readouts, the meter and the lamps over the child dials.
 * Design coordinates assume a 112-pixel-high strip.
 */
#include "ui/pages/Footer.h"

#include "engine/ParameterLayout.h"
#include "engine/TharnokeProcessor.h"
#include "ui/DonationAddress.h"
#include "ui/Theme.h"
#include "ui/pages/BarLayout.h"

#include <cmath>

namespace tn::ui
{
namespace
{
// A dial's amount while its section is switched off.
constexpr float dimmedDial = 0.35f;
// The meter's bottom end: -48 dB maps to an empty bar and 0 dB to a full one.
constexpr float meterFloorDb = -48.0f;

/** A linear peak in dB, floored at -100 (and -100 for silence). */
float peakToDb (float peak)
{
    // A peak of 0.5 gives about -6.02 dB; 1e-6 would give -120 dB, which is clamped to -100.
    return peak > 0.0f ? std::max (20.0f * std::log10 (peak), -100.0f) : -100.0f;
}

juce::Colour faded (juce::Colour c, float alpha)
{
    return c.withAlpha (Theme::alphaByte (alpha));
}
} // namespace

Footer::Footer (TharnokeProcessor& p)
    : processor (p)
{
    auto& state = processor.parameters;
    // Each dial gets its parameter attachment, caption and tooltip in one call.
    detail::setupDial (gateDial, state, tn::ParamId::gateThresh, "GATE", gateAttachment, *this,
                       "threshold of the noise gate");
    detail::setupDial (outputDial, state, tn::ParamId::output, "OUTPUT", outputAttachment, *this,
                       "final output level, after everything");
    detail::setupDial (expanderDial, state, tn::ParamId::expander, "SMART EXPANDER", expanderAttachment, *this,
                       "level of the clean DI takes hard left / right, under the main tone (the lows stay centre)");
    outputDial.bipolar = true;

    gateToggle.setTitle ("Gate on/off");
    expanderToggle.setTitle ("Smart Expander on/off");
    tunerToggle.setTitle ("Tuner on/off");

    // getParameter's result is dereferenced without a check, so the gateOn and expanderOn ids must
    // exist in the state.
    gateToggle.attach (*state.getParameter (tn::ParamId::gateOn));
    expanderToggle.attach (*state.getParameter (tn::ParamId::expanderOn));
    gateToggle.onToggle = [this] (bool on) { onGateToggle (on); };
    expanderToggle.onToggle = [this] (bool on) { onExpanderToggle (on); };
    // Running each handler once makes the dial dimming match the restored parameter state before
    // the first paint.
    onGateToggle (gateToggle.on);
    onExpanderToggle (expanderToggle.on);

    // The tuner switch is not tied to a parameter. It starts from the processor's tunerOn flag,
    // and update keeps it synchronised.
    tunerToggle.setOn (processor.tunerOn.load(), false);
    tunerToggle.repaint();
    tunerToggle.onToggle = [this] (bool on) { onTunerToggle (on); };
    tunerDisplay.onClick = [this] { onTunerDisplayClicked(); };

    donateButton.setTitle ("Donate (" + juce::String (donationAddress) + ")");
    donateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    donateButton.onClick = [this] { onDonateClicked(); };
    // The button's painting goes through this function pointer instead of a subclass.
    donateButton.painter = &Footer::paintDonateButton;

    for (auto* c : std::initializer_list<juce::Component*> { &gateToggle, &expanderToggle, &tunerToggle, &tunerDisplay,
                                                            &donateButton })
        addAndMakeVisible (c);

    // Declaring the footer opaque lets JUCE skip painting whatever is behind it when one of its
    // strips repaints.
    setOpaque (true);
}

Footer::~Footer() = default;

//==============================================================================
void Footer::onGateToggle (bool on)
{
    // The dial dims to 0.35 when off. The whole footer is then repainted, because the label glow
    // and the gate lamp depend on the switch state.
    const auto target = on ? 1.0f : dimmedDial;
    if (std::abs (target - gateDial.amount) > 0.003f)
    {
        gateDial.amount = target;
        gateDial.repaint();
    }
    repaint();
}

void Footer::onExpanderToggle (bool on)
{
    const auto target = on ? 1.0f : dimmedDial;
    if (std::abs (target - expanderDial.amount) > 0.003f)
    {
        expanderDial.amount = target;
        expanderDial.repaint();
    }
    repaint();
}

void Footer::onTunerToggle (bool on)
{
    // The flag is shared with the processor, and the value exchange returns is not needed here.
    processor.tunerOn.exchange (on);
    repaint();
}

void Footer::onTunerDisplayClicked()
{
    // A click anywhere on the tuner display flips the tuner switch as if it had been pressed.
    tunerToggle.setOn (! tunerToggle.on, true);
}

void Footer::onDonateClicked()
{
    juce::URL (donationAddress).launchInDefaultBrowser();
}

//==============================================================================
void Footer::update()
{
    const auto h = getHeight();

    const auto previousGate = gateLed;
    // The lamp moves halfway to open (1) or closed (0) on each call: 0, 0.5, 0.75, 0.875.
    gateLed += ((processor.gateOpen.load() ? 1.0f : 0.0f) - gateLed) * 0.5f;

    const auto peak = processor.outputPeak.load();
    const auto previousHold = outputPeakHold;
    // The hold jumps straight up to a higher peak and otherwise decays by 12% per call: 1.0, then
    // 0.88, then 0.774.
    outputPeakHold = peak > outputPeakHold ? peak : outputPeakHold * 0.88f;

    const auto clip = processor.outputClip.load();
    // The two rectangles below are repainted only when the lamp, the held peak or the clip flag
    // has moved. lastOutputClip is therefore also the value that paintMeter draws.
    if (std::abs (gateLed - previousGate) > 0.01f || std::abs (outputPeakHold - previousHold) > 1.0e-4f
        || clip != lastOutputClip)
    {
        lastOutputClip = clip;
        // Of the gate and output area only the gate lamp with its text and the meter with its clip lamp change.
        const auto s = (float) h / 112.0f;
        // In design units, the first rectangle covers the gate lamp and its OPEN/CLOSED text, and
        // the second covers the meter track and clip lamp. Each is scaled, rounded outwards and
        // grown by one pixel for antialiasing.
        for (const auto area : { juce::Rectangle<float> (214, 70, 104, 24), juce::Rectangle<float> (448, 71, 95, 22) })
            repaint ((area * s).getSmallestIntegerContainer().expanded (1));
    }

    // The centre lamp follows the last block's raw peak, not the held one.
    const auto previousLed = outputLedLevel;
    // The lamp maps -48 dB to 0 and -6 dB to 1, a 42 dB span. A peak of 0.1 (-20 dB) gives 28/42,
    // about 0.67. When the new level isn't higher, the lamp instead decays by 15% from its last
    // value.
    auto level = juce::jlimit (0.0f, 1.0f, (peakToDb (peak) - meterFloorDb) / 42.0f);
    if (level <= previousLed)
        level = previousLed * 0.85f;
    outputLedLevel = level;

    const auto previousGlow = diGlow;
    // The DI glow is the lamp level times 0.35 when the expander dial is at 0, or times 1.0 when
    // it is at 100, and 0 while the expander is off. The three DI lamps are repainted when it or
    // the lamp level moves by more than 0.01.
    diGlow = expanderToggle.on ? ((float) expanderDial.getValue() * 0.0065f + 0.35f) * outputLedLevel : 0.0f;

    // Only the three DI lamps with their glows change (the strip beside them holds the expander dial).
    if (std::abs (outputLedLevel - previousLed) > 0.01f || std::abs (diGlow - previousGlow) > 0.01f)
        repaint ((juce::Rectangle<float> (1308, 88, 62, 16) * ((float) h / 112.0f)).getSmallestIntegerContainer().expanded (1));

    // While the tuner is off, only active is set and the display receives the default fields.
    TunerDisplay::State tuner;
    tuner.active = processor.tunerOn.load();
    if (tuner.active)
    {
        const auto reading = processor.tuner.readPitch();
        tuner.hasPitch = reading.valid;
        tuner.note = reading.noteName;
        tuner.cents = reading.cents;
        tuner.hz = reading.frequencyHz;
    }

    // If tunerOn changed somewhere else, the switch is brought back in line without going through
    // onTunerToggle.
    if (tuner.active != tunerToggle.on)
    {
        tunerToggle.setOn (tuner.active, false);
        tunerToggle.repaint();
    }

    tunerDisplay.setState (tuner);
}

juce::String Footer::gateStatusText() const
{
    // Because of the halving ease, the status reads OPEN on the second update after the gate
    // opens, when the lamp passes 0.5 at 0.75.
    return gateLed > 0.5f && gateToggle.on ? "OPEN" : "CLOSED";
}

juce::String Footer::diReadoutText() const
{
    // The readout is dial value * 0.18 - 18 dB: 100 gives 0 dB and 50 gives -9 dB.
    return "DI L / R  " + juce::String (expanderDial.getValue() * 0.18 - 18.0) + " DB";
}

float Footer::outputBarFraction() const
{
    // -48 dB gives 0, 0 dB gives 1, and anything louder is capped at 1. Values below the floor go
    // negative, and paintMeter skips them.
    return std::min (1.0f, (peakToDb (outputPeakHold) - meterFloorDb) / -meterFloorDb);
}

//==============================================================================
void Footer::resized()
{
    // Positions are in design units of the 112-high strip and are multiplied by s.
    const auto s = scale();
    detail::placeScaled (donateButton, s, 12, 68, 100, 34);
    detail::placeScaled (gateToggle, s, 236, 14, 30, 30);
    detail::placeScaled (gateDial, s, 150, 40, 62, 62);
    detail::placeScaled (outputDial, s, 380, 40, 62, 62);
    detail::placeScaled (tunerToggle, s, 566, 14, 30, 30);
    detail::placeScaled (tunerDisplay, s, 560, 10, 480, 96);
    detail::placeScaled (expanderToggle, s, 1462, 14, 30, 30);
    detail::placeScaled (expanderDial, s, 1390, 40, 62, 62);

    // The tuner's switch sits inside the display's area.
    tunerToggle.toFront (false);
}

void Footer::drawLabel (juce::Graphics& g, const juce::String& text, float x, float width, bool on) const
{
    const auto s = scale();
    // The footer repaints small strips many times a second; a label outside them, blur included, is skipped.
    const juce::Rectangle<float> area (x * s, 13.0f * s, width * s, 32.0f * s);
    // The test area is grown by three times the 4s glow radius plus 2 pixels, so a label whose
    // blur reaches into a repainted strip is still drawn. The text is right-aligned, ending at x +
    // width.
    if (! g.clipRegionIntersects (area.expanded (std::ceil (3.0f * 4.0f * s) + 2.0f).getSmallestIntegerContainer()))
        return;
    Theme::glowText (g, text, area, Theme::monoFont (16.0f * s, 0.3f),
                     juce::Justification::centredRight, on ? Theme::silver : Theme::dim, Theme::accent,
                     on ? 0.25f : 0.0f, 4.0f * s);
}

void Footer::paint (juce::Graphics& g)
{
    // The processor's accent and highlight colours are copied into Theme's shared values before
    // drawing, so a colour change shows on the next paint and for anything that draws afterwards.
    Theme::accent = processor.accentColour;
    Theme::highlight = processor.highlightColour;

    Theme::drawChromeTexture (g, *this);

    const auto s = scale();
    drawLabel (g, "GATE", 120, 108, gateToggle.on);
    drawLabel (g, "OUTPUT", 330, 140, true);
    drawLabel (g, "SMART EXPANDER", 1200, 254, expanderToggle.on);

    for (const auto x : { 340.0f, 546.0f, 1054.0f })
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        // Each separator is a 2-pixel dark groove with a 1-pixel light edge; these widths are not
        // scaled.
        g.fillRect (x * s, 30.0f * s, 2.0f, 56.0f * s);
        g.setColour (Theme::silver.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (x * s + 2.0f, 30.0f * s, 1.0f, 56.0f * s);
    }

    g.setFont (Theme::monoFont (11.0f * s, 0.12f));
    g.setColour (Theme::silver.withAlpha ((juce::uint8) 0x80));
    g.drawText ("SIGNAL CHAIN ONLINE", juce::Rectangle<float> (1080.0f * s, 22.0f * s, 150.0f * s, 16.0f * s),
                juce::Justification::centredLeft, false);
    g.drawText ("LOW B  //  30.87 HZ", juce::Rectangle<float> (1080.0f * s, 40.0f * s, 150.0f * s, 16.0f * s),
                juce::Justification::centredLeft, false);
}

// area is given in design units and scaled here. The text turns the highlight colour while the
// dial is hovered or pressed, otherwise dim when its section is off.
void Footer::drawValue (juce::Graphics& g, DialKnob& dial, juce::Rectangle<float> area, juce::Justification just,
                        bool on) const
{
    const auto s = scale();
    g.setFont (Theme::monoFont (14.0f * s, 0.04f));
    g.setColour (dial.hovered || dial.pressed ? Theme::highlight : (on ? Theme::text : Theme::dim));
    g.drawText (dial.getTextFromValue (dial.getValue()), area * s, just, false);
}

// Readouts, the meter and the lamps are painted here, after the children, so they appear over the
// dial components. The values they show come from update.
void Footer::paintOverChildren (juce::Graphics& g)
{
    const auto s = scale();

    drawValue (g, gateDial, { 222, 52, 120, 20 }, juce::Justification::centredLeft, gateToggle.on);
    drawValue (g, outputDial, { 452, 52, 90, 20 }, juce::Justification::centredLeft, true);
    paintMeter (g);

    g.setFont (Theme::monoFont (10.0f * s, 0.1f));
    g.setColour (Theme::dim);
    g.drawText ("OUT", juce::Rectangle<float> (452, 86, 64, 12) * s, juce::Justification::centredLeft, false);

    drawValue (g, expanderDial, { 1262, 52, 116, 20 }, juce::Justification::centredRight, expanderToggle.on);

    g.setFont (Theme::monoFont (10.0f * s, 0.12f));
    g.setColour (expanderToggle.on ? Theme::silver.withAlpha ((juce::uint8) 0xbf)
                                   : Theme::dim.withAlpha ((juce::uint8) 0x99));
    g.drawText (diReadoutText(), juce::Rectangle<float> (1222, 76, 156, 14) * s, juce::Justification::centredRight,
                false);

    paintExpanderLamps (g);
    paintGateLamp (g);

    g.setFont (Theme::monoFont (11.0f * s, 0.1f));
    g.setColour (Theme::dim);
    g.drawText (gateStatusText(), juce::Rectangle<float> (236, 75, 80, 14) * s, juce::Justification::centredLeft,
                false);
}

void Footer::paintMeter (juce::Graphics& g) const
{
    const auto s = scale();
    const juce::Rectangle<float> track (452.0f * s, 79.0f * s, 70.0f * s, 6.0f * s);

    g.setColour (Theme::line.withAlpha ((juce::uint8) 0xe6));
    g.fillRect (track);

    // A held peak of 0.8 (about -1.9 dB) gives a fraction of about 0.96 and turns the bar the
    // alert colour, since anything above -3 dB uses that colour.
    const auto f = outputBarFraction();
    if (f > 0.0f)
    {
        const auto bar = track.withWidth (f * track.getWidth());
        g.setColour (Theme::accent.withAlpha ((juce::uint8) 0x59));
        // A halo 1.5s wider on every side is drawn under the bar.
        g.fillRect (bar.expanded (1.5f * s));
        g.setColour (peakToDb (outputPeakHold) > -3.0f ? Theme::alert : Theme::highlight);
        g.fillRect (bar);
    }

    const juce::Rectangle<float> lamp (527.5f * s, 78.5f * s, 7.0f * s, 7.0f * s);
    // The clip lamp lights from the flag last seen by update, not from a fresh read.
    if (lastOutputClip)
    {
        Theme::drawRadialGlow (g, lamp.getCentre(), 9.0f * s, Theme::alert, 0.7f);
        g.setColour (Theme::alert);
    }
    else
    {
        g.setColour (juce::Colour (0xff2a0f0c));
    }
    g.fillEllipse (lamp);
}

void Footer::paintExpanderLamps (juce::Graphics& g) const
{
    const auto s = scale();
    for (const auto x : { 1318.0f, 1338.0f, 1358.0f })
    {
        const bool middle = x == 1338.0f;
        // The middle lamp is 9s wide and the side lamps are 6s wide.
        const auto lamp = juce::Rectangle<float> ((middle ? 9.0f : 6.0f) * s, 4.0f * s).withCentre ({ x * s, 96.0f * s });

        g.setColour (juce::Colour (0xff1a1410));
        g.fillRect (lamp);

        // The middle lamp follows the output lamp level plus 0.25, so it is never fully dark. The
        // side lamps show the DI glow plus 0.15 while the expander is on and stay dark when it is
        // off.
        const auto u = middle ? juce::jlimit (0.0f, 1.0f, outputLedLevel + 0.25f)
                              : (expanderToggle.on ? juce::jlimit (0.0f, 1.0f, diGlow + 0.15f) : 0.0f);
        if (u > 0.0f)
        {
            if (! middle)
                Theme::drawRadialGlow (g, lamp.getCentre(), 6.0f * s, Theme::highlight, 0.35f * u);
            g.setColour (faded (middle ? Theme::accent : Theme::highlight, u));
            g.fillRect (lamp);
        }
    }
}

void Footer::paintGateLamp (juce::Graphics& g) const
{
    const auto s = scale();
    const juce::Rectangle<float> lamp (222.0f * s, 78.0f * s, 8.0f * s, 8.0f * s);

    if (gateToggle.on)
    {
        // While the gate is on, the lamp never falls below 0.25 brightness even when closed. When
        // it is off, it is a flat dim square.
        Theme::drawRadialGlow (g, lamp.getCentre(), 10.0f * s, Theme::highlight, 0.5f * gateLed);
        g.setColour (faded (Theme::highlight, 0.75f * gateLed + 0.25f));
    }
    else
    {
        g.setColour (Theme::dim.withAlpha ((juce::uint8) 0x4c));
    }
    g.fillRect (lamp);
}

void Footer::paintDonateButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool hovered)
{
    // The horizontal inset is capped at half the width, so a button narrower than 0.2 of its
    // height doesn't end up with a negative width.
    const auto inner = bounds.reduced (std::min (0.1f * bounds.getHeight(), bounds.getWidth() / 2.0f),
                                       0.1f * bounds.getHeight());
    g.setColour (juce::Colour (0xe60b0b0b));
    g.fillRect (inner);
    g.setColour (juce::Colour (0xff050505));
    g.drawRect (inner, 1.5f);

    g.setColour (hovered ? faded (Theme::accent, 0.9f) : faded (juce::Colour (0xff6a6862), 0.5f));
    g.drawRect (inner.reduced (2.0f), 1.0f);

    const auto h = inner.getHeight();
    const auto cx = inner.getX() + 0.48f * h;
    const auto cy = inner.getY() + 0.5f * h;
    // The heart is two mirrored cubics from the bottom tip at cy + 1.1k up to the notch at cy -
    // 0.5k. With h = 30, k = 6, so the tip is at cy + 6.6 and the notch at cy - 3.
    const auto k = 0.2f * h;

    juce::Path heart;
    heart.startNewSubPath (cx, cy + 1.1f * k);
    heart.cubicTo (cx - 1.6f * k, cy, cx - 1.1f * k, cy - 1.3f * k, cx, cy - 0.5f * k);
    heart.cubicTo (cx + 1.1f * k, cy - 1.3f * k, cx + 1.6f * k, cy, cx, cy + 1.1f * k);
    heart.closeSubPath();

    if (hovered)
    {
        Theme::drawRadialGlow (g, { cx, cy }, 0.9f * h, Theme::red, 0.6f);
        g.setColour (Theme::red);
    }
    else
    {
        g.setColour (Theme::red.withAlpha ((juce::uint8) 0xcc));
    }
    g.fillPath (heart);

    g.setFont (Theme::monoFont (0.4f * h, 0.22f));
    g.setColour (hovered ? Theme::highlight : Theme::silver);
    const auto textLeft = inner.getX() + 0.8f * h;
    // The text starts 0.8h from the left, clear of the heart, and its width is clamped at zero for
    // very narrow buttons.
    g.drawText ("DONATE", juce::Rectangle<float> (textLeft, inner.getY(), std::max (inner.getRight() - textLeft, 0.0f), h),
                juce::Justification::centred, false);
}
} // namespace tn::ui
