/*
 * Builds the amp page over the head picture and keeps its live state moving. The constructor binds
 * each control to its parameter and routes their callbacks to repaints or processor calls.
 * layoutControls maps every control from picture coordinates into the component, rescales the glow
 * masks and rebuilds liveArea. refresh runs once per editor tick: it reads the processor's
 * atomics, eases the glow values toward their targets and decides whether to repaint the whole
 * page or only liveArea, which stays empty, forcing full repaints, until layoutControls has run.
 */
#include "ui/pages/AmpPage.h"

#include "BinaryData.h"
#include "engine/ParameterLayout.h"
#include "engine/TharnokeProcessor.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace tn::ui
{
namespace
{
// Picture coordinates of the knob row, the knob size and the input jack, converted in
// layoutControls.
constexpr float knobY = 986.0f;
constexpr float knobSize = 128.0f;
constexpr float jackX = 755.0f, jackY = 972.0f;

struct KnobSeat
{
    float x;
    const char* tooltip;
};

// Panel order must match ampKnobTable and dials, since the constructor and layoutControls index
// all three with the same i.
constexpr std::array<KnobSeat, 8> knobSeats { {
    { 1014.4f, "the head's compressor, in front of everything (0 = off)" },
    { 1216.7f, "amount of distortion" },
    { 1418.5f, "blend of the clean (full-range) and the driven (high-passed) bass" },
    { 1653.6f, "+-12 dB shelf around 70-80 Hz" },
    { 1853.7f, "+-12 dB bell (MODERN 500 Hz, AGGRESSIVE 400 Hz, VINTAGE 300 Hz)" },
    { 2053.4f, "+-12 dB bell (MODERN 1.5 kHz, AGGRESSIVE 2 kHz, VINTAGE 1 kHz)" },
    { 2253.8f, "+-12 dB shelf (MODERN 5 kHz, AGGRESSIVE 5.5 kHz, VINTAGE 3.5 kHz)" },
    { 2508.0f, "level of the head (12 o'clock = unity)" },
} };

// Voicing lamps, top to bottom: click area corners and lamp centre.
struct LampSeat
{
    float left, top, right, bottom, centreX, centreY;
};

// Three 52-unit bands 4 units apart; each centre is 26 units in from the band's left edge and at
// its mid-height.
constexpr std::array<LampSeat, 3> lampSeats { {
    { 2685.0f, 893.0f, 2905.0f, 945.0f, 2711.0f, 919.0f },
    { 2685.0f, 949.0f, 2905.0f, 1001.0f, 2711.0f, 975.0f },
    { 2685.0f, 1005.0f, 2905.0f, 1057.0f, 2711.0f, 1031.0f },
} };

float clamp01 (float v) noexcept
{
    return juce::jlimit (0.0f, 1.0f, v);
}

// Rises at rate up and falls at rate down: ease(v, 1, 0.5, 0.1) from 0 gives 0.5, 0.75; back
// toward 0 from 0.75 it gives 0.675, 0.6075.
void ease (float& value, float target, float up, float down) noexcept
{
    value += (target - value) * (target > value ? up : down);
}

// Rounds x, y, width and height independently, so 10.4 and 10.4 give x 10, width 10.
juce::Rectangle<int> roundedRect (juce::Rectangle<float> r)
{
    return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()),
             juce::roundToInt (r.getHeight()) };
}

juce::RangedAudioParameter& parameterFor (TharnokeProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

AmpPage::AmpPage (TharnokeProcessor& p)
    : Page (p, frameTop, frameHeight, frameLeft, frameWidth, BinaryData::amp_base_jpg, BinaryData::amp_base_jpgSize)
    , voicingSwitch (parameterFor (p, ParamId::voicing))
    , inputJack (parameterFor (p, ParamId::inGain))
    , autoButton (MiniButton::Kind::push, nullptr, "AUTO")
    , inputLockButton (MiniButton::Kind::lock, p.parameters.getParameter (ParamId::inLock), {})
    , limitButton (MiniButton::Kind::toggle, p.parameters.getParameter (ParamId::limitOn), "LIMIT")
    , limitLockButton (MiniButton::Kind::lock, p.parameters.getParameter (ParamId::limitLock), {})
    , inputMeter ("IN")
    , outputMeter ("OUT")
{
    // Each dial takes its parameter id and label from ampKnobTable[i] and its tooltip from
    // knobSeats[i]; dialAttachments[i] is handed in for the attachment, so it is owned by the
    // page.
    for (size_t i = 0; i < dials.size(); ++i)
    {
        auto& dial = dials[i];
        dial.style = 0;
        dial.repaint();
        detail::setupDial (dial, processor.parameters, ampKnobTable[i].id,
                           juce::String (ampKnobTable[i].name).toUpperCase(), dialAttachments[i], *this,
                           knobSeats[i].tooltip);
    }

    addAndMakeVisible (voicingSwitch);
    voicingSwitch.onChange = [this] { onVoicingChanged(); };
    voicingSwitch.setTitle ("Voicing");

    addAndMakeVisible (inputJack);
    inputJack.setTitle ("Input gain");
    inputJack.onStateChange = [this] { onInputJackChanged(); };
    // The page draws the input gain's tag and read-out and the limiter's state itself, wider than the controls.
    inputJack.onValueChange = [this] { onInputJackChanged(); };

    autoButton.setTitle ("Auto input gain: play hard for 5 seconds");
    inputLockButton.setTitle ("Lock the input gain (keep it when changing presets)");
    limitButton.setTitle ("Output limiter: never above 0 dBFS");
    limitLockButton.setTitle ("Lock the limiter (keep it when changing presets)");
    // Both meters share one handler that clears both clip flags, so clicking either resets both.
    autoButton.onClick = [this] { onAutoGainClicked(); };
    limitButton.onChange = [this] { repaint(); };
    inputMeter.onClick = [this] { onMeterClicked(); };
    outputMeter.onClick = [this] { onMeterClicked(); };

    for (auto* c : std::initializer_list<juce::Component*> { &autoButton, &inputLockButton, &limitButton,
                                                             &limitLockButton, &inputMeter, &outputMeter })
        addAndMakeVisible (c);

    // Only the full-size mask is loaded here; layoutControls derives the scaled and core masks
    // from it.
    glowMask = Theme::loadAmpGlowMask();
}

AmpPage::~AmpPage()
{
    glowCoreMask = {};
    scaledGlowMask = {};
    glowMask = {};
}

float AmpPage::knobArtworkX (int index) noexcept
{
    // Out-of-range indices clamp to the first or last knob.
    return knobSeats[(size_t) juce::jlimit (0, 7, index)].x;
}

float AmpPage::parameterValue (const char* id) const
{
    return processor.parameters.getRawParameterValue (id)->load();
}

bool AmpPage::isActive() const
{
    // tunerOn comes from the processor's atomic, the other two from parameters through
    // parameterOn's 0.5 threshold.
    return ! parameterOn (ParamId::bypass) && ! processor.tunerOn.load() && parameterOn (ParamId::ampOn);
}

float AmpPage::presence() const
{
    // Amp fully on and bypassed gives 0.3; amp halfway faded in and not bypassed gives 0.5.
    return ampOnLevel * (parameterOn (ParamId::bypass) ? 0.3f : 1.0f);
}

juce::String AmpPage::inputGainText (float gainDb)
{
    // Negatives carry their own sign: 3.5 gives "+3.5 dB", -2 gives "-2.0 dB", 0 gives "0.0 dB".
    return (gainDb > 0.0f ? "+" : "") + juce::String (gainDb, 1) + " dB";
}

AmpPage::LimiterReadout AmpPage::limiterReadout (bool limiterOn, float reductionDb)
{
    // Reduction above 0.1 dB counts as reducing even while the limiter is off, so "OFF" can be
    // drawn lit.
    const auto reducing = reductionDb > 0.1f;

    if (! limiterOn)
        return { "OFF", reducing };

    // While on, 2.4 dB of reduction reads "-2.4 dB"; 0.1 dB or less reads "0 dBFS".
    return { reducing ? "-" + juce::String (reductionDb, 1) + " dB" : juce::String ("0 dBFS"), reducing };
}

float AmpPage::gainReductionSegments (float reductionDb) noexcept
{
    // 12 dB fills all 8 segments: 3 dB gives 2.0, 7.5 dB gives 5.0, 20 dB clamps to 8.0.
    return clamp01 (reductionDb / 12.0f) * 8.0f;
}

//==============================================================================
void AmpPage::onVoicingChanged()
{
    repaint();
}

void AmpPage::onInputJackChanged()
{
    repaint();
}

void AmpPage::onAutoGainClicked()
{
    // The processor restarts the measurement itself, so the audio thread never sees a half-cleared state.
    processor.startAutoGain();
}

void AmpPage::onMeterClicked()
{
    // Each flag is cleared with one atomic operation; the meters see the cleared flags on the next
    // refresh.
    processor.inputClip.exchange (false);
    processor.outputClip.exchange (false);
}

//==============================================================================
void AmpPage::layoutControls()
{
    // k turns design-frame units into pixels; pageScale turns the 1504-wide layout of the side
    // meters and buttons into pixels.
    const auto k = (float) getWidth() / frameWidth;
    const auto pageScale = (float) getWidth() / 1504.0f;

    for (size_t i = 0; i < dials.size(); ++i)
        placeAtArtwork (dials[i], knobSeats[i].x, knobY, knobSize);

    // Hit areas and lamp centres are then made relative to the switch's top-left, because
    // VoicingSwitch tests and draws in its own coordinates.
    voicingSwitch.setBounds (roundedRect (artworkBoundsBetween (2565.0f, 799.0f, 2925.0f, 1151.0f)));
    const auto switchOrigin = voicingSwitch.getPosition().toFloat();

    for (size_t i = 0; i < lampSeats.size(); ++i)
    {
        const auto& seat = lampSeats[i];
        voicingSwitch.hitAreas[i] = artworkBoundsBetween (seat.left, seat.top, seat.right, seat.bottom) - switchOrigin;
        voicingSwitch.lampCentres[i] = artworkToLocal (seat.centreX, seat.centreY) - switchOrigin;
    }

    // At a 1774 px wide page k is 0.5, so the lamp radius is 4.5 px.
    voicingSwitch.lampRadius = 9.0f * k;

    placeAtArtwork (inputJack, jackX, jackY, 186.0f);
    // Made local to the jack for the same reason as the lamp centres.
    inputJack.centre = artworkToLocal (jackX, jackY) - inputJack.getPosition().toFloat();
    inputJack.radius = 62.0f * k;

    const auto scaled = [pageScale] (float x, float y, float w, float h)
    { return roundedRect ({ x * pageScale, y * pageScale, w * pageScale, h * pageScale }); };

    inputMeter.setBounds (scaled (16, 120, 48, 384));
    outputMeter.setBounds (scaled (1440, 120, 48, 384));
    autoButton.setBounds (scaled (11, 524, 58, 20));
    inputLockButton.setBounds (scaled (30, 552, 20, 22));
    limitButton.setBounds (scaled (1435, 524, 58, 20));
    limitLockButton.setBounds (scaled (1454, 552, 20, 22));

    // Skipped with no width or no loaded mask; the core mask is derived from the scaled one and
    // left empty if scaling fails.
    if (getWidth() > 0 && glowMask.isValid())
    {
        scaledGlowMask = Theme::downscaleImage (glowMask, getWidth(), getHeight());
        glowCoreMask = scaledGlowMask.isValid() ? Theme::makeGlowCoreMask (scaledGlowMask) : juce::Image();
    }
    // Rebuilt after the masks, since glowArea reads the lit pixels of scaledGlowMask.
    liveArea = glowArea();
}

std::vector<juce::Rectangle<float>> AmpPage::obstacleBounds()
{
    auto result = Page::obstacleBounds();
    result.push_back (artworkBoundsBetween (560.0f, 290.0f, 2975.0f, 1115.0f));
    result.push_back (artworkBoundsBetween (410.0f, 1100.0f, 3140.0f, 1700.0f));
    return result;
}

//==============================================================================
void AmpPage::refresh()
{
    // Auto-gain progress while a measurement runs.
    const auto progress = processor.autoGainState.load() == 1 ? processor.getAutoGainProgress() : 0.0f;

    // Repaints the button on a move over 0.001 or on crossing between zero and non-zero, so the
    // start and end of a measurement always show.
    if (std::abs (progress - autoButton.progress) > 0.001f || ((progress <= 0.0f) != (autoButton.progress <= 0.0f)))
    {
        autoButton.progress = progress;
        autoButton.repaintPainted();
    }

    // The bottom strip is refreshed every fourth tick, whatever moves.
    static int tickCounter = 0;

    if (++tickCounter % 4 == 0)
    {
        const auto h = getHeight();
        // The strip is the bottom ninth: at h = 900, rows 800 to 899.
        repaint (0, h - h / 9, getWidth(), h / 9);
    }

    const auto active = isActive();
    const auto previousAmpGlow = ampGlow;
    const auto previousCompGlow = compGlow;
    // activeAmp is clamped to 0..1 before it indexes amps.
    const auto& amp = processor.amps[juce::jlimit (0, 1, processor.activeAmp.load())];

    // Maps -44..-8 dB of amp peak onto 0..1, so -26 dB gives 0.5; rises at 0.5 per tick, falls at
    // 0.1.
    ease (ampGlow, active ? clamp01 ((LevelMeter::toDecibels (processor.ampPeak.load()) + 44.0f) / 36.0f) : 0.0f, 0.5f, 0.1f);
    ease (lowGlow, active ? clamp01 ((LevelMeter::toDecibels (processor.lowBandPeak.load()) + 48.0f) / 36.0f) : 0.0f, 0.5f,
          0.14f);
    ease (driveGlow, active ? parameterValue (ParamId::mix) * 0.1f * amp.driveLevel.load() : 0.0f, 0.4f, 0.1f);
    // compGlow holds decibels of reduction, not a 0..1 level; drawGainReduction and knobTagText
    // read it as dB.
    ease (compGlow, active ? amp.compressor.gainReductionDb.load() : 0.0f, 0.6f, 0.25f);

    const auto ampOnTarget = parameterOn (ParamId::ampOn) ? 1.0f : 0.0f;
    ease (ampOnLevel, ampOnTarget, 0.12f, 0.2f);

    // Snaps the last 0.002 so the level settles exactly at 0 or 1, which the veil's < 0.999 test
    // in paintOverlay relies on.
    if (std::abs (ampOnLevel - ampOnTarget) <= 0.002f)
        ampOnLevel = ampOnTarget;

    // Note onsets flash the head; the first refresh only learns the counter.
    const auto onsets = processor.onsetCounter.load();

    if (! onsetSeen)
    {
        lastOnsetCount = onsets;
        onsetSeen = true;
    }

    // Decays by 0.84 per tick; an onset while active raises it to at least 0.5 + 0.4 × ampGlow, so
    // at ampGlow 0.5 it jumps to 0.7 and ten quiet ticks later is near 0.12.
    onsetFlash *= 0.84f;

    if (onsets != lastOnsetCount && active)
        onsetFlash = juce::jmax (onsetFlash, 0.4f * ampGlow + 0.5f);

    lastOnsetCount = onsets;

    // Cut to zero below 0.003 so a spent flash stops counting as movement.
    if (onsetFlash < 0.003f)
        onsetFlash = 0.0f;

    // A slow random flicker of the valves (the 48-bit generator of drand48).
    randomState = (randomState * 0x5DEECE66DULL + 11ULL) & ((1ULL << 48) - 1ULL);
    // The top 32 of the 48 state bits become a value in 0..1; flicker then moves 30 % of the way
    // toward each new draw.
    const auto r = (float) ((double) (std::uint32_t) (randomState >> 16) * std::ldexp (1.0, -32));
    flicker = flicker * 0.7f + juce::jmin (r, 0.9999999f) * 0.3f;

    inputMeter.setLevel (processor.inputPeak.load(), processor.inputClip.load());
    // The output meter reads zero while bypassed.
    outputMeter.setLevel (parameterOn (ParamId::bypass) ? 0.0f : processor.outputPeak.load(),
                          processor.outputClip.load());

    // The presence follows the amp switch and the global bypass (switched between ticks); it sets every glow.
    const auto presenceMoved = std::abs (presence() - refreshedPresence) > 1.0e-6f;
    refreshedPresence = presence();
    // moving stays true while any glow is visibly lit, not only while it changes, so the flicker
    // keeps animating.
    const auto moving = presenceMoved || std::abs (ampGlow - previousAmpGlow) > 0.002f
                        || onsetFlash > 0.0f || ampGlow > 0.01f || driveGlow > 0.005f || lowGlow > 0.01f
                        || std::abs (compGlow - previousCompGlow) > 0.02f;

    // animating carries the previous tick's result, giving one more repaint after movement stops
    // so the last frame is not left mid-fade.
    if (moving || animating)
    {
        // While only the glows breathe, only their area is drawn again.
        const auto touched = inputJack.hovered || inputJack.dragging
                             || std::any_of (dials.begin(), dials.end(), [] (const DialKnob& d) { return d.hovered || d.pressed; });
        // A hovered or dragged control, a presence change or an empty liveArea redraws the whole
        // page; otherwise only liveArea's rectangles.
        if (touched || presenceMoved || liveArea.isEmpty())
            repaint();
        else
            for (const auto& r : liveArea)
                repaint (r);
    }

    animating = moving;
}
} // namespace tn::ui
