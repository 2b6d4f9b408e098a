/*
 * Declares the shared parameter vocabulary: ID strings, the amp knob and cabinet-slot tables, the
 * parameter count, the choice lists and the value-to-text functions, with the layout entry points
 * that use them. createParameterLayout builds every parameter from these names, and its tables
 * drive both the amp knobs and the two cabinet slots. The text functions are public so other code
 * can format values in the same way the host sees them. Index order comes from the sequence of
 * additions in createParameterLayout, not from the order of declarations here.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tn
{
/** Every parameter ID, written once. Engine, presets and interface address settings only through these. */
namespace ParamId
{
    // The string is the key under which the value tree stores a parameter, so changing its
    // spelling detaches saved state and host automation from it.
    inline constexpr const char* bypass = "bypass";
    inline constexpr const char* inGain = "inGain";
    inline constexpr const char* inLock = "inLock";
    inline constexpr const char* limitOn = "limitOn";
    inline constexpr const char* limitLock = "limitLock";
    inline constexpr const char* output = "output";
    inline constexpr const char* gateOn = "gateOn";
    inline constexpr const char* gateThresh = "gateThresh";
    inline constexpr const char* expanderOn = "expanderOn";
    inline constexpr const char* expander = "expander";
    inline constexpr const char* ampOn = "ampOn";
    inline constexpr const char* voicing = "voicing";
    // comp through master reach the layout only through ampKnobTable, never by direct calls.
    inline constexpr const char* comp = "comp";
    inline constexpr const char* drive = "drive";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* low = "low";
    inline constexpr const char* lowMid = "lowMid";
    inline constexpr const char* highMid = "highMid";
    inline constexpr const char* treble = "treble";
    inline constexpr const char* master = "master";
    inline constexpr const char* studioBypass = "studioBypass";
    inline constexpr const char* subOn = "subOn";
    inline constexpr const char* subLevel = "subLevel";
    inline constexpr const char* subXover = "subXover";
    inline constexpr const char* subComp = "subComp";
    inline constexpr const char* subPhase = "subPhase";
    inline constexpr const char* subSplit = "subSplit";
    inline constexpr const char* satOn = "satOn";
    inline constexpr const char* satType = "satType";
    inline constexpr const char* satLowDrive = "satLowDrive";
    inline constexpr const char* satLowMix = "satLowMix";
    inline constexpr const char* satMidDrive = "satMidDrive";
    inline constexpr const char* satMidMix = "satMidMix";
    inline constexpr const char* satHighDrive = "satHighDrive";
    inline constexpr const char* satHighMix = "satHighMix";
    inline constexpr const char* satXLow = "satXLow";
    inline constexpr const char* satXHigh = "satXHigh";
    inline constexpr const char* satOutput = "satOutput";
    inline constexpr const char* cabOn = "cabOn";
    // Slot A uses the bare names and slot B adds a "2"; level and pan instead end in A and B.
    inline constexpr const char* cabMode = "cabMode";
    inline constexpr const char* speaker = "speaker";
    inline constexpr const char* cabinet = "cabinet";
    inline constexpr const char* mic = "mic";
    inline constexpr const char* micPos = "micPos";
    inline constexpr const char* micDist = "micDist";
    inline constexpr const char* cabLevelA = "cabLevelA";
    inline constexpr const char* cabPanA = "cabPanA";
    inline constexpr const char* cabMode2 = "cabMode2";
    inline constexpr const char* speaker2 = "speaker2";
    inline constexpr const char* cabinet2 = "cabinet2";
    inline constexpr const char* mic2 = "mic2";
    inline constexpr const char* micPos2 = "micPos2";
    inline constexpr const char* micDist2 = "micDist2";
    inline constexpr const char* cabLevelB = "cabLevelB";
    inline constexpr const char* cabPanB = "cabPanB";
    inline constexpr const char* cabBOn = "cabBOn";
    inline constexpr const char* eqOn = "eqOn";
    inline constexpr const char* eqHpf = "eqHpf";
    inline constexpr const char* eqLpf = "eqLpf";
    inline constexpr const char* eqLowFreq = "eqLowFreq";
    inline constexpr const char* eqLowGain = "eqLowGain";
    inline constexpr const char* eqLmFreq = "eqLmFreq";
    inline constexpr const char* eqLmGain = "eqLmGain";
    inline constexpr const char* eqLmQ = "eqLmQ";
    inline constexpr const char* eqHmFreq = "eqHmFreq";
    inline constexpr const char* eqHmGain = "eqHmGain";
    inline constexpr const char* eqHmQ = "eqHmQ";
    inline constexpr const char* eqHighFreq = "eqHighFreq";
    inline constexpr const char* eqHighGain = "eqHighGain";
} // namespace ParamId

/** One of the eight amplifier knobs, in panel order; the amp page draws its dials from the same table. */
struct AmpKnob
{
    // One of the comp..master IDs, compared by content when the layout picks tone or plain text.
    const char* id;
    const char* name;
    // On the knob's 0..10 scale.
    float defaultValue;
};

// Table order is creation order, so comp is the first knob added after voicing, and master is the
// last.
inline constexpr std::array<AmpKnob, 8> ampKnobTable { {
    { ParamId::comp, "Comp", 4.0f },
    { ParamId::drive, "Drive", 5.0f },
    { ParamId::mix, "Mix", 6.0f },
    { ParamId::low, "Low", 5.0f },
    { ParamId::lowMid, "Low Mid", 5.0f },
    { ParamId::highMid, "High Mid", 5.0f },
    { ParamId::treble, "Treble", 5.0f },
    { ParamId::master, "Master", 5.0f },
} };

/** The eight parameters of one cabinet slot. Slot B repeats slot A's IDs with a suffix, except level and pan. */
struct SlotParameterIds
{
    // Listed in the same order in which addCabinetSlot adds them.
    const char* mode;
    const char* speaker;
    const char* cabinet;
    const char* mic;
    const char* micPos;
    const char* micDist;
    // Level is -24..+6 dB at 0.1 dB steps, default 0; pan is -100..100, default centre.
    const char* level;
    const char* pan;
};

/** Indexed by slot: 0 is slot A, 1 is slot B. */
inline constexpr std::array<SlotParameterIds, 2> slotParameterIds { {
    { ParamId::cabMode, ParamId::speaker, ParamId::cabinet, ParamId::mic,
      ParamId::micPos, ParamId::micDist, ParamId::cabLevelA, ParamId::cabPanA },
    { ParamId::cabMode2, ParamId::speaker2, ParamId::cabinet2, ParamId::mic2,
      ParamId::micPos2, ParamId::micDist2, ParamId::cabLevelB, ParamId::cabPanB },
} };

// Equals the 69 additions made by createParameterLayout; it is not derived from them, so it must
// be changed whenever a parameter is added or removed.
inline constexpr int numParameters = 69;

//==============================================================================
// Fixed name lists; the list order is the choice index.
const juce::StringArray& voicingChoices();
// Index 0 of each list is the default, except where the cabinet slot defaults pick other entries
// for slot B.
const juce::StringArray& saturationTypeChoices();
const juce::StringArray& speakerChoices();
const juce::StringArray& cabinetChoices();
const juce::StringArray& micChoices();

//==============================================================================
/** "150 Hz", "1.50 kHz", "12.0 kHz". */
juce::String frequencyToText (float frequency);

/** A frequency range whose geometric centre sits at the middle of the knob's travel. */
juce::NormalisableRange<float> makeFrequencyRange (float lo, float hi, float step);

// Value-to-text functions attached to the parameters (value in the parameter's own units).
juce::String decibelText (float value);
juce::String percentText (float value);
juce::String knobText (float value);
// Shows the knob value followed by its gain in dB, or "FLAT" near the centre.
juce::String toneText (float value);
juce::String gateText (float value);
// "CAP" below 8, "EDGE" above 92, otherwise a percentage.
juce::String micPositionText (float value);
juce::String micDistanceText (float value);
juce::String panText (float value);
// "OFF" at 20.5 Hz and below.
juce::String highPassText (float value);
// "OFF" at 19.5 kHz and above.
juce::String lowPassText (float value);
juce::String qText (float value);

//==============================================================================
/** Adds one equaliser gain: -15 .. 15 dB in 0.1 dB steps, default 0. */
void addEqGainParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         const char* id,
                         const juce::String& name);

/** All parameters, in their index order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace tn
