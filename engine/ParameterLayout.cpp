/*
 * Builds the plugin's parameter layout. A file-local builder wraps layout.add with one helper per
 * kind of unit (decibels, percentage, frequency, amp knob, toggle, choice), so each helper fixes
 * the range, step and text function for its unit. createParameterLayout calls these helpers in a
 * fixed sequence, and that sequence is the parameter index order. The choice name lists are
 * function-local statics returned by reference. The value-to-text functions turn a parameter's raw
 * value into the string that hosts and the interface show.
 */
#include "engine/ParameterLayout.h"

#include <cmath>

namespace tn
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using Range = juce::NormalisableRange<float>;
using TextFunction = juce::String (*) (float);

// Every ID carries version hint 1; hosts use it to keep automation stable across releases.
juce::ParameterID idFor (const char* id)
{
    return { id, 1 };
}

// JUCE's string-from-value callback also receives a maximum string length; the lambda drops it and
// forwards only the value to the plain function pointer. An empty label ({}) is used where the
// text function already prints its own unit.
FloatAttributes makeAttributes (const juce::String& label, TextFunction toText)
{
    return FloatAttributes().withLabel (label).withStringFromValueFunction ([toText] (float value, int)
                                                                            { return toText (value); });
}

// A skew of 1.0 maps the knob linearly, and step snaps the value, so 0..100 with step 0.1 gives
// 1001 positions.
Range linearRange (float lo, float hi, float step)
{
    return { lo, hi, step, 1.0f };
}

juce::String withDecimals (float value, int decimals)
{
    return juce::String ((double) value, decimals);
}

/** Adds parameters by unit, so ranges, steps, labels and texts stay alike across the layout. */
struct LayoutBuilder
{
    // Holds a reference, so a builder must not outlive the layout it fills; createParameterLayout
    // keeps both as locals.
    explicit LayoutBuilder (Layout& target) : layout (target) {}

    // Every float helper below ends up here, so each float parameter gets its version-1 ID in the
    // same way.
    void floatParameter (const char* id, const juce::String& name, Range range, float defaultValue,
                         const FloatAttributes& attributes)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (idFor (id), name, range, defaultValue, attributes));
    }

    void toggle (const char* id, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (idFor (id), name, defaultValue));
    }

    void choice (const char* id, const juce::String& name, const juce::StringArray& choices, int defaultIndex)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (idFor (id), name, choices, defaultIndex));
    }

    // Linear in decibels at 0.1 dB steps, with the shared "dB" label and decibelText.
    void decibels (const char* id, const juce::String& name, float lo, float hi, float defaultValue)
    {
        floatParameter (id, name, linearRange (lo, hi, 0.1f), defaultValue, decibel);
    }

    void percentage (const char* id, const juce::String& name, float defaultValue)
    {
        floatParameter (id, name, linearRange (0.0f, 100.0f, 0.1f), defaultValue, percent);
    }

    // Skewed by makeFrequencyRange, so the geometric centre of lo..hi sits at half travel; the
    // caller chooses the attributes, so the EQ filters can show "OFF".
    void frequency (const char* id, const juce::String& name, float lo, float hi, float step, float defaultValue,
                    const FloatAttributes& attributes)
    {
        floatParameter (id, name, makeFrequencyRange (lo, hi, step), defaultValue, attributes);
    }

    // Every amp knob runs from 0 to 10 in 0.01 steps; the caller passes tone or knob attributes.
    void ampKnob (const AmpKnob& knob, const FloatAttributes& attributes)
    {
        floatParameter (knob.id, knob.name, linearRange (0.0f, 10.0f, 0.01f), knob.defaultValue, attributes);
    }

    Layout& layout;

    // Initialised in declaration order after layout; decibels and percentage use these sets
    // internally, and createParameterLayout passes hertz, knob and tone directly.
    const FloatAttributes percent = makeAttributes ("%", percentText);
    const FloatAttributes decibel = makeAttributes ("dB", decibelText);
    const FloatAttributes hertz = makeAttributes ("Hz", frequencyToText);
    const FloatAttributes knob = makeAttributes ({}, knobText);
    const FloatAttributes tone = makeAttributes ({}, toneText);
};

// speaker, cabinet and mic are indices into speakerChoices, cabinetChoices and micChoices; micPos
// and micDist are on the 0..100 scale.
struct SlotDefaults
{
    int speaker, cabinet, mic;
    float micPos, micDist;
};

void addCabinetSlot (LayoutBuilder& builder, int slot)
{
    // Row 0 is slot A and row 1 is slot B, so the two cabinets start with different speakers,
    // cabinets, mics and mic placement.
    static constexpr SlotDefaults defaults[] = { { 0, 0, 0, 30.0f, 6.0f }, { 1, 1, 4, 55.0f, 20.0f } };

    // slot must be 0 or 1: both this table and defaults are indexed without a check.
    const auto& ids = slotParameterIds[(size_t) slot];
    const auto& d = defaults[slot];
    // The prefix changes only the display names; the IDs come from slotParameterIds.
    const juce::String prefix = slot == 0 ? "Cab A " : "Cab B ";

    // Default index 0 is "SIM".
    builder.choice (ids.mode, prefix + "Mode", juce::StringArray { "SIM", "IR" }, 0);
    builder.choice (ids.speaker, prefix + "Speaker", speakerChoices(), d.speaker);
    builder.choice (ids.cabinet, prefix + "Cabinet", cabinetChoices(), d.cabinet);
    builder.choice (ids.mic, prefix + "Mic", micChoices(), d.mic);
    // Mic position and mic distance share the same 0..100 range but use different texts: zones
    // versus centimetres.
    builder.floatParameter (ids.micPos, prefix + "Mic Position", linearRange (0.0f, 100.0f, 0.1f), d.micPos,
                            makeAttributes ({}, micPositionText));
    builder.floatParameter (ids.micDist, prefix + "Mic Distance", linearRange (0.0f, 100.0f, 0.1f), d.micDist,
                            makeAttributes ({}, micDistanceText));
    builder.decibels (ids.level, prefix + "Level", -24.0f, 6.0f, 0.0f);
    // Whole steps from -100 to 100, shown by panText as C, L or R.
    builder.floatParameter (ids.pan, prefix + "Pan", linearRange (-100.0f, 100.0f, 1.0f), 0.0f,
                            makeAttributes ({}, panText));
}
} // namespace

//==============================================================================
const juce::StringArray& voicingChoices()
{
    // Built on first call and kept for the program's life. A choice parameter stores an index, so
    // reordering an entry changes what saved values select.
    static const juce::StringArray list { "MODERN", "AGGRESSIVE", "VINTAGE" };
    return list;
}

const juce::StringArray& saturationTypeChoices()
{
    static const juce::StringArray list { "TUBE", "TAPE", "FUZZ" };
    return list;
}

const juce::StringArray& speakerChoices()
{
    static const juce::StringArray list { "ORRIN S10-250", "TALVEN STAGE 10", "TALVEN LIGHT 15", "MARRO HERITAGE",
                                          "GRANITE R12" };
    return list;
}

const juce::StringArray& cabinetChoices()
{
    static const juce::StringArray list { "CITADEL 810", "MANTIS 410",  "CITADEL 810V",
                                          "BEACON 410H", "ABYSS 115",   "SATCHEL 210" };
    return list;
}

const juce::StringArray& micChoices()
{
    static const juce::StringArray list { "CYCLONE 20", "MALLET 33", "KNOCK 61", "SATIN 202", "NOVA FET", "NOVA TUBE" };
    return list;
}

//==============================================================================
juce::String frequencyToText (float frequency)
{
    // At 1000 Hz and above the value is shown in kHz, with two decimals below 10 kHz and one
    // decimal from there up: 1500 gives "1.50 kHz" and 12000 gives "12.0 kHz". Below that it is
    // rounded to whole hertz, so 149.6 gives "150 Hz" and 999.7 gives "1000 Hz".
    if (frequency >= 1000.0f)
        return withDecimals (frequency / 1000.0f, frequency < 10000.0f ? 2 : 1) + " kHz";

    return juce::String (juce::roundToInt (frequency)) + " Hz";
}

// Needs 0 < lo < hi. For 60..300 the centre is sqrt(18000) ≈ 134.2, which lies at (134.2 - 60) /
// 240 ≈ 0.309 of the linear span, so skew = ln 0.5 / ln 0.309 ≈ 0.59.
juce::NormalisableRange<float> makeFrequencyRange (float lo, float hi, float step)
{
    // Puts the geometric centre at half travel: ((centre - lo) / (hi - lo))^skew = 0.5.
    const float centre = std::sqrt (lo * hi);
    const float skew = std::log (0.5f) / std::log ((centre - lo) / (hi - lo));
    return { lo, hi, step, skew };
}

juce::String decibelText (float value)
{
    // Values within 0.05 of zero print as "0.0 dB", which avoids "-0.0"; 3 gives "+3.0 dB" and -6
    // gives "-6.0 dB".
    if (std::abs (value) < 0.05f)
        return "0.0 dB";

    return juce::String (value > 0.0f ? "+" : "") + withDecimals (value, 1) + " dB";
}

juce::String percentText (float value)
{
    // Rounded to a whole number, so 49.6 gives "50 %".
    return juce::String (juce::roundToInt (value)) + " %";
}

juce::String knobText (float value)
{
    return withDecimals (value, 1);
}

juce::String toneText (float value)
{
    // The tone controls' own curve: +-12 dB at the ends, gentle around the centre.
    const float b = (value - 5.0f) / 5.0f;
    // The knob value 0..10 maps to b in -1..1. At 10, gain = 3 + 9 = 12 dB; at 7.5, b = 0.5 and
    // gain ≈ 4.875, shown as "7.5  (+4.9 dB)".
    const float gainDb = 3.0f * b * b * b + 9.0f * b;

    // Only values very close to 5 read "FLAT": 5.02 gives a gain of about 0.036, but 5.03 gives
    // about 0.054 and shows "+0.1 dB".
    if (std::abs (gainDb) < 0.05f)
        return "FLAT";

    return withDecimals (value, 1) + "  (" + (gainDb > 0.0f ? "+" : "") + withDecimals (gainDb, 1) + " dB)";
}

juce::String gateText (float value)
{
    // Unlike decibelText, no plus sign is added and no near-zero case is handled.
    return withDecimals (value, 1) + " dB";
}

juce::String micPositionText (float value)
{
    // The outer 8 % at each end is named as a zone, so 5 gives "CAP", 50 gives "50 %" and 95 gives
    // "EDGE".
    if (value < 8.0f)
        return "CAP";
    if (value > 92.0f)
        return "EDGE";
    return percentText (value);
}

juce::String micDistanceText (float value)
{
    // Maps 0..100 onto 1.0..30.0 cm; the slot A default of 6 gives 2.74, shown as "2.7 cm".
    return withDecimals (value * 0.29f + 1.0f, 1) + " cm";
}

juce::String panText (float value)
{
    // The value is rounded before testing, so -0.4 gives "C", -37 gives "L37" and 100 gives
    // "R100".
    const int rounded = juce::roundToInt (value);

    if (rounded == 0)
        return "C";
    return rounded < 0 ? "L" + juce::String (-rounded) : "R" + juce::String (rounded);
}

// The EQ high-pass default of 20 Hz therefore reads "OFF".
juce::String highPassText (float value)
{
    // Matches the equaliser, which switches the high-pass off at 20.5 Hz and below.
    return value <= 20.5f ? juce::String ("OFF") : frequencyToText (value);
}

// The EQ low-pass default of 20000 Hz therefore reads "OFF".
juce::String lowPassText (float value)
{
    // Matches the equaliser, which switches the low-pass off at 19.5 kHz and above.
    return value >= 19500.0f ? juce::String ("OFF") : frequencyToText (value);
}

juce::String qText (float value)
{
    // Two decimals, so 1 gives "Q 1.00".
    return "Q " + withDecimals (value, 2);
}

//==============================================================================
void addEqGainParameter (Layout& layout, const char* id, const juce::String& name)
{
    // A temporary builder is made here, so all five attribute sets are rebuilt on each call; it
    // adds to the same layout as the caller's builder, so the gains fall between their frequencies
    // in index order.
    LayoutBuilder (layout).decibels (id, name, -15.0f, 15.0f, 0.0f);
}

Layout createParameterLayout()
{
    namespace id = ParamId;

    Layout layout;
    LayoutBuilder add (layout);

    // The order of these calls is the parameter index order; adding or moving one shifts every
    // later index and must keep numParameters in step.
    add.toggle (id::bypass, "Bypass", false);
    add.decibels (id::inGain, "Input", -24.0f, 24.0f, 0.0f);
    add.toggle (id::inLock, "Input Lock", false);
    add.toggle (id::limitOn, "Output Limiter", true);
    add.toggle (id::limitLock, "Output Limiter Lock", false);
    add.decibels (id::output, "Output", -36.0f, 12.0f, 0.0f);
    add.toggle (id::gateOn, "Gate", true);
    add.floatParameter (id::gateThresh, "Gate Threshold", linearRange (-90.0f, -20.0f, 0.1f), -64.0f,
                        makeAttributes ("dB", gateText));
    add.toggle (id::expanderOn, "Smart Expander", false);
    add.percentage (id::expander, "Smart Expander Amount", 50.0f);
    add.toggle (id::ampOn, "Amp", true);

    add.choice (id::voicing, "Voicing", voicingChoices(), 0);

    // Adds all eight knobs of ampKnobTable in table order. The four EQ-like knobs get toneText and
    // the rest get knobText, decided by comparing ID contents as strings.
    for (const auto& knob : ampKnobTable)
    {
        const juce::String knobId (knob.id);
        const bool isTone = knobId == id::low || knobId == id::lowMid || knobId == id::highMid || knobId == id::treble;
        add.ampKnob (knob, isTone ? add.tone : add.knob);
    }

    add.toggle (id::studioBypass, "Studio Bypass", false);
    add.toggle (id::subOn, "Sub", false);
    add.decibels (id::subLevel, "Sub Level", -24.0f, 12.0f, 0.0f);
    add.frequency (id::subXover, "Sub Crossover", 60.0f, 300.0f, 1.0f, 150.0f, add.hertz);
    add.percentage (id::subComp, "Sub Comp", 40.0f);
    add.toggle (id::subPhase, "Sub Phase Invert", false);
    add.toggle (id::subSplit, "Sub Split", true);
    add.toggle (id::satOn, "Saturation", false);
    add.choice (id::satType, "Saturation Type", saturationTypeChoices(), 0);
    add.percentage (id::satLowDrive, "Sat Low Drive", 10.0f);
    add.percentage (id::satLowMix, "Sat Low Mix", 50.0f);
    add.percentage (id::satMidDrive, "Sat Mid Drive", 35.0f);
    add.percentage (id::satMidMix, "Sat Mid Mix", 60.0f);
    add.percentage (id::satHighDrive, "Sat High Drive", 25.0f);
    add.percentage (id::satHighMix, "Sat High Mix", 45.0f);
    add.frequency (id::satXLow, "Sat Low-Mid Crossover", 80.0f, 800.0f, 1.0f, 300.0f, add.hertz);
    add.frequency (id::satXHigh, "Sat Mid-High Crossover", 800.0f, 5000.0f, 5.0f, 1500.0f, add.hertz);
    add.decibels (id::satOutput, "Sat Output", -12.0f, 12.0f, 0.0f);
    add.toggle (id::cabOn, "Cab", true);

    // Each slot adds eight parameters, so cabBOn comes after both slots.
    addCabinetSlot (add, 0);
    addCabinetSlot (add, 1);

    add.toggle (id::cabBOn, "Cab B", false);
    add.toggle (id::eqOn, "EQ", true);

    const auto highPass = makeAttributes ("Hz", highPassText);
    const auto lowPass = makeAttributes ("Hz", lowPassText);
    const auto q = makeAttributes ({}, qText);
    // A fixed skew of 0.5 rather than a geometric centre: half travel gives 0.3 + 5.7 × 0.5² ≈
    // 1.73.
    const Range qRange { 0.3f, 6.0f, 0.01f, 0.5f };

    add.frequency (id::eqHpf, "EQ High-Pass", 20.0f, 300.0f, 1.0f, 20.0f, highPass);
    add.frequency (id::eqLpf, "EQ Low-Pass", 1500.0f, 20000.0f, 10.0f, 20000.0f, lowPass);
    add.frequency (id::eqLowFreq, "EQ Low Freq", 30.0f, 400.0f, 1.0f, 80.0f, add.hertz);
    addEqGainParameter (layout, id::eqLowGain, "EQ Low Gain");
    add.frequency (id::eqLmFreq, "EQ Low-Mid Freq", 100.0f, 1200.0f, 1.0f, 400.0f, add.hertz);
    addEqGainParameter (layout, id::eqLmGain, "EQ Low-Mid Gain");
    add.floatParameter (id::eqLmQ, "EQ Low-Mid Q", qRange, 1.0f, q);
    add.frequency (id::eqHmFreq, "EQ High-Mid Freq", 500.0f, 6000.0f, 5.0f, 1600.0f, add.hertz);
    addEqGainParameter (layout, id::eqHmGain, "EQ High-Mid Gain");
    add.floatParameter (id::eqHmQ, "EQ High-Mid Q", qRange, 1.0f, q);
    add.frequency (id::eqHighFreq, "EQ High Freq", 1500.0f, 12000.0f, 10.0f, 5000.0f, add.hertz);
    addEqGainParameter (layout, id::eqHighGain, "EQ High Gain");

    return layout;
}
} // namespace tn
