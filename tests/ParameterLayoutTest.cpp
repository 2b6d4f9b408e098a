/*
 * Pins down the plugin's parameter layout. LayoutHost builds a juce::AudioProcessorValueTreeState
 * from tn::createParameterLayout, and the fixture walks the processor's parameter list against
 * expectedLayout, one row per parameter in the same order. Further tests check that the shared
 * lookup tables used elsewhere name the right rows, that every Hz-labelled range puts its
 * geometric centre at half travel, and that each value-to-text function formats its edge cases.
 * Reordering, renaming or retyping a parameter means updating the table, the index arithmetic in
 * the shared-table test and the fixed indices 7 and 23.
 */
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
/** The smallest processor that can own a parameter tree built from the layout. */
class LayoutHost : public juce::AudioProcessor
{
public:
    // The value tree state adds each parameter from the layout to this processor, so
    // getParameters() lists them in layout order. No undo manager is attached.
    LayoutHost() : parameters (*this, nullptr, "THARNOKESTATE", tn::createParameterLayout()) {}

    // These overrides only satisfy juce::AudioProcessor's pure virtual interface; the tests here
    // touch nothing but the parameter list.
    const juce::String getName() const override { return "LayoutHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // This is the only data member, so it is built in the initialiser list before any test reads
    // getParameters().
    juce::AudioProcessorValueTreeState parameters;
};

// Names the juce parameter class each row must have: toggle means AudioParameterBool, number means
// AudioParameterFloat and choice means AudioParameterChoice, as the type check in the first test
// requires.
enum class Kind
{
    toggle,
    number,
    choice
};

// One expected parameter, compared field by field against the processor's parameter at the same
// index.
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    // Compared with the normalisable range's start, end, interval and skew. A skew of 1 means
    // linear, and choices use 0 up to the last index with step 1.
    float lo, hi, step, skew;
    float defaultValue; // units for numbers, 0/1 for toggles, index for choices
    // Compared with getLabel(); it can be empty while the text still carries a unit, as with
    // micPos, whose default reads "30 %".
    const char* label;
    // Text the parameter itself produces for its default value. It comes from the parameter's own
    // formatter, so it need not echo the number: micDist's default 6 reads "2.7 cm" and the tone
    // knobs' default 5 reads "FLAT".
    const char* defaultText;
};

// One-letter aliases keep the table's columns narrow enough to read as a grid.
constexpr auto B = Kind::toggle;
constexpr auto F = Kind::number;
constexpr auto C = Kind::choice;

// clang-format off
const Row expectedLayout[] = {
    { "bypass",       "Bypass",                 B,     0,     1,    1,    1,       0,     "", "Off" },
    { "inGain",       "Input",                  F,   -24,    24, 0.1f,    1,       0,   "dB", "0.0 dB" },
    { "inLock",       "Input Lock",             B,     0,     1,    1,    1,       0,     "", "Off" },
    { "limitOn",      "Output Limiter",         B,     0,     1,    1,    1,       1,     "", "On" },
    { "limitLock",    "Output Limiter Lock",    B,     0,     1,    1,    1,       0,     "", "Off" },
    { "output",       "Output",                 F,   -36,    12, 0.1f,    1,       0,   "dB", "0.0 dB" },
    { "gateOn",       "Gate",                   B,     0,     1,    1,    1,       1,     "", "On" },
    { "gateThresh",   "Gate Threshold",         F,   -90,   -20, 0.1f,    1,     -64,   "dB", "-64.0 dB" },
    { "expanderOn",   "Smart Expander",         B,     0,     1,    1,    1,       0,     "", "Off" },
    { "expander",     "Smart Expander Amount",  F,     0,   100, 0.1f,    1,      50,    "%", "50 %" },
    { "ampOn",        "Amp",                    B,     0,     1,    1,    1,       1,     "", "On" },
    { "voicing",      "Voicing",                C,     0,     2,    1,    1,       0,     "", "MODERN" },
    { "comp",         "Comp",                   F,     0,    10, 0.01f,   1,       4,     "", "4.0" },
    { "drive",        "Drive",                  F,     0,    10, 0.01f,   1,       5,     "", "5.0" },
    { "mix",          "Mix",                    F,     0,    10, 0.01f,   1,       6,     "", "6.0" },
    { "low",          "Low",                    F,     0,    10, 0.01f,   1,       5,     "", "FLAT" },
    { "lowMid",       "Low Mid",                F,     0,    10, 0.01f,   1,       5,     "", "FLAT" },
    { "highMid",      "High Mid",               F,     0,    10, 0.01f,   1,       5,     "", "FLAT" },
    { "treble",       "Treble",                 F,     0,    10, 0.01f,   1,       5,     "", "FLAT" },
    { "master",       "Master",                 F,     0,    10, 0.01f,   1,       5,     "", "5.0" },
    { "studioBypass", "Studio Bypass",          B,     0,     1,    1,    1,       0,     "", "Off" },
    { "subOn",        "Sub",                    B,     0,     1,    1,    1,       0,     "", "Off" },
    { "subLevel",     "Sub Level",              F,   -24,    12, 0.1f,    1,       0,   "dB", "0.0 dB" },
    { "subXover",     "Sub Crossover",          F,    60,   300,    1, 0.59023f,   150,   "Hz", "150 Hz" },
    { "subComp",      "Sub Comp",               F,     0,   100, 0.1f,    1,      40,    "%", "40 %" },
    { "subPhase",     "Sub Phase Invert",       B,     0,     1,    1,    1,       0,     "", "Off" },
    { "subSplit",     "Sub Split",              B,     0,     1,    1,    1,       1,     "", "On" },
    { "satOn",        "Saturation",             B,     0,     1,    1,    1,       0,     "", "Off" },
    { "satType",      "Saturation Type",        C,     0,     2,    1,    1,       0,     "", "TUBE" },
    { "satLowDrive",  "Sat Low Drive",          F,     0,   100, 0.1f,    1,      10,    "%", "10 %" },
    { "satLowMix",    "Sat Low Mix",            F,     0,   100, 0.1f,    1,      50,    "%", "50 %" },
    { "satMidDrive",  "Sat Mid Drive",          F,     0,   100, 0.1f,    1,      35,    "%", "35 %" },
    { "satMidMix",    "Sat Mid Mix",            F,     0,   100, 0.1f,    1,      60,    "%", "60 %" },
    { "satHighDrive", "Sat High Drive",         F,     0,   100, 0.1f,    1,      25,    "%", "25 %" },
    { "satHighMix",   "Sat High Mix",           F,     0,   100, 0.1f,    1,      45,    "%", "45 %" },
    { "satXLow",      "Sat Low-Mid Crossover",  F,    80,   800,    1, 0.48606f,   300,   "Hz", "300 Hz" },
    { "satXHigh",     "Sat Mid-High Crossover", F,   800,  5000,    5, 0.55329f,  1500,   "Hz", "1.50 kHz" },
    { "satOutput",    "Sat Output",             F,   -12,    12, 0.1f,    1,       0,   "dB", "0.0 dB" },
    { "cabOn",        "Cab",                    B,     0,     1,    1,    1,       1,     "", "On" },
    { "cabMode",      "Cab A Mode",             C,     0,     1,    1,    1,       0,     "", "SIM" },
    { "speaker",      "Cab A Speaker",          C,     0,     4,    1,    1,       0,     "", "ORRIN S10-250" },
    { "cabinet",      "Cab A Cabinet",          C,     0,     5,    1,    1,       0,     "", "CITADEL 810" },
    { "mic",          "Cab A Mic",              C,     0,     5,    1,    1,       0,     "", "CYCLONE 20" },
    { "micPos",       "Cab A Mic Position",     F,     0,   100, 0.1f,    1,      30,     "", "30 %" },
    { "micDist",      "Cab A Mic Distance",     F,     0,   100, 0.1f,    1,       6,     "", "2.7 cm" },
    { "cabLevelA",    "Cab A Level",            F,   -24,     6, 0.1f,    1,       0,   "dB", "0.0 dB" },
    { "cabPanA",      "Cab A Pan",              F,  -100,   100,    1,    1,       0,     "", "C" },
    { "cabMode2",     "Cab B Mode",             C,     0,     1,    1,    1,       0,     "", "SIM" },
    { "speaker2",     "Cab B Speaker",          C,     0,     4,    1,    1,       1,     "", "TALVEN STAGE 10" },
    { "cabinet2",     "Cab B Cabinet",          C,     0,     5,    1,    1,       1,     "", "MANTIS 410" },
    { "mic2",         "Cab B Mic",              C,     0,     5,    1,    1,       4,     "", "NOVA FET" },
    { "micPos2",      "Cab B Mic Position",     F,     0,   100, 0.1f,    1,      55,     "", "55 %" },
    { "micDist2",     "Cab B Mic Distance",     F,     0,   100, 0.1f,    1,      20,     "", "6.8 cm" },
    { "cabLevelB",    "Cab B Level",            F,   -24,     6, 0.1f,    1,       0,   "dB", "0.0 dB" },
    { "cabPanB",      "Cab B Pan",              F,  -100,   100,    1,    1,       0,     "", "C" },
    { "cabBOn",       "Cab B",                  B,     0,     1,    1,    1,       0,     "", "Off" },
    { "eqOn",         "EQ",                     B,     0,     1,    1,    1,       1,     "", "On" },
    { "eqHpf",        "EQ High-Pass",           F,    20,   300,    1, 0.43767f,    20,   "Hz", "OFF" },
    { "eqLpf",        "EQ Low-Pass",            F,  1500, 20000,   10, 0.45092f, 20000,   "Hz", "OFF" },
    { "eqLowFreq",    "EQ Low Freq",            F,    30,   400,    1, 0.45092f,    80,   "Hz", "80 Hz" },
    { "eqLowGain",    "EQ Low Gain",            F,   -15,    15, 0.1f,    1,       0,   "dB", "0.0 dB" },
    { "eqLmFreq",     "EQ Low-Mid Freq",        F,   100,  1200,    1, 0.46331f,   400,   "Hz", "400 Hz" },
    { "eqLmGain",     "EQ Low-Mid Gain",        F,   -15,    15, 0.1f,    1,       0,   "dB", "0.0 dB" },
    { "eqLmQ",        "EQ Low-Mid Q",           F,  0.3f,     6, 0.01f, 0.5f,      1,     "", "Q 1.00" },
    { "eqHmFreq",     "EQ High-Mid Freq",       F,   500,  6000,    5, 0.46331f,  1600,   "Hz", "1.60 kHz" },
    { "eqHmGain",     "EQ High-Mid Gain",       F,   -15,    15, 0.1f,    1,       0,   "dB", "0.0 dB" },
    { "eqHmQ",        "EQ High-Mid Q",          F,  0.3f,     6, 0.01f, 0.5f,      1,     "", "Q 1.00" },
    { "eqHighFreq",   "EQ High Freq",           F,  1500, 12000,   10, 0.51633f,  5000,   "Hz", "5.00 kHz" },
    { "eqHighGain",   "EQ High Gain",           F,   -15,    15, 0.1f,    1,       0,   "dB", "0.0 dB" },
};
// clang-format on

class ParameterLayoutFixture : public ::testing::Test
{
protected:
    // Declared before params, so the host and its parameters exist when params is bound; swapping
    // the two lines would read getParameters() from an unconstructed object.
    LayoutHost host;
    const juce::Array<juce::AudioProcessorParameter*>& params = host.getParameters();

    // Returns the parameter at a layout index, which is also its expectedLayout row: for example 7
    // is gateThresh, 12 is comp, 23 is subXover and 39 is cabMode.
    juce::RangedAudioParameter& at (int index) { return *dynamic_cast<juce::RangedAudioParameter*> (params[index]); }
};
} // namespace

TEST_F (ParameterLayoutFixture, HoldsEveryParameterInOrderWithItsRangeDefaultAndText)
{
    // Both counts must match before the loop, so indexing expectedLayout by the parameter index
    // can never run past the table.
    ASSERT_EQ (params.size(), tn::numParameters);
    ASSERT_EQ (std::size (expectedLayout), (size_t) tn::numParameters);

    std::set<juce::String> ids;

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = expectedLayout[i];
        // Tags every failure in this iteration with the parameter ID.
        SCOPED_TRACE (row.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        // A length limit of 100 keeps long names such as "Sat Mid-High Crossover" from being cut
        // short before the comparison.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // std::set::insert returns false as its second value when the ID is already present, which
        // flags a repeated ID.
        EXPECT_TRUE (ids.insert (ranged->getParameterID()).second) << "duplicate ID";

        switch (row.kind)
        {
            case Kind::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::number: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr); break;
            case Kind::choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr); break;
        }

        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (range.start, row.lo);
        EXPECT_EQ (range.end, row.hi);
        EXPECT_EQ (range.interval, row.step);
        // The table gives skews to five decimals, so a tolerance of 5e-5 absorbs that rounding.
        EXPECT_NEAR (range.skew, row.skew, 5.0e-5f);
        EXPECT_FALSE (range.symmetricSkew);

        // The default is stored normalised, so it is converted back to real units before being
        // compared with the table.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue, 1.0e-3f);
        EXPECT_EQ (ranged->getLabel(), row.label);
        EXPECT_EQ (ranged->getText (ranged->getDefaultValue(), 0), row.defaultText);
    }
}

// Entry k of ampKnobTable must be the parameter at index 12 + k, so the table has to follow the
// layout order starting at comp.
TEST_F (ParameterLayoutFixture, SharedTablesMatchTheLayout)
{
    // The amp page and the processor address parameters through these tables, so they must name real rows.
    for (size_t k = 0; k < tn::ampKnobTable.size(); ++k)
    {
        auto& p = at (12 + (int) k);
        EXPECT_EQ (p.getParameterID(), tn::ampKnobTable[k].id);
        EXPECT_EQ (p.getName (100), tn::ampKnobTable[k].name);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), tn::ampKnobTable[k].defaultValue);
    }

    // Slot 0 owns indices 39 to 46 and slot 1 owns 47 to 54. Each slot has eight IDs in the order
    // mode, speaker, cabinet, mic, position, distance, level and pan.
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto& s = tn::slotParameterIds[(size_t) slot];
        const char* fields[] = { s.mode, s.speaker, s.cabinet, s.mic, s.micPos, s.micDist, s.level, s.pan };
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ (at (39 + 8 * slot + f).getParameterID(), fields[f]);
    }

    // Only slot A's choice parameters, at 40 to 42, are compared with the shared choice lists.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (at (40)).choices, tn::speakerChoices());
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (at (41)).choices, tn::cabinetChoices());
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (at (42)).choices, tn::micChoices());
    // Index 4 is the last speaker because its range runs from 0 to 4; likewise 5 is the last
    // cabinet and mic, and 2 is the last saturation type and voicing.
    EXPECT_EQ (tn::speakerChoices()[4], "GRANITE R12");
    EXPECT_EQ (tn::cabinetChoices()[5], "SATCHEL 210");
    EXPECT_EQ (tn::micChoices()[5], "NOVA TUBE");
    EXPECT_EQ (tn::saturationTypeChoices()[2], "FUZZ");
    EXPECT_EQ (tn::voicingChoices()[2], "VINTAGE");
}

// JUCE's non-symmetric skew maps a value v to ((v - start) / (end - start)) to the power skew. For
// subXover (60 to 300 Hz) the geometric centre is sqrt(18000), about 134.2 Hz. That gives (134.2 -
// 60) / 240, about 0.309, and 0.309 to the power 0.59023 is about 0.500.
TEST_F (ParameterLayoutFixture, LogCentredRangesPutTheGeometricCentreAtHalfTravel)
{
    for (int i = 0; i < params.size(); ++i)
    {
        auto& p = at (i);
        if (p.getLabel() != "Hz")
            continue;

        SCOPED_TRACE (p.getParameterID().toStdString());
        const auto& range = p.getNormalisableRange();
        EXPECT_NEAR (range.convertTo0to1 (std::sqrt (range.start * range.end)), 0.5f, 1.0e-5f);
    }

    // gateThresh is linear, so its default of -64 in the range -90 to -20 normalises to 26 / 70,
    // about 0.371.
    EXPECT_FLOAT_EQ (at (7).getDefaultValue(), (-64.0f + 90.0f) / 70.0f);
    // subXover's default of 150 gives (150 - 60) / 240 = 0.375, and 0.375 to the power 0.59023 is
    // about 0.561.
    EXPECT_NEAR (at (23).getDefaultValue(), std::pow ((150.0f - 60.0f) / 240.0f, 0.59023f), 1.0e-5f);
}

// Each text function turns a value in real units into display text, and these cases pin its
// thresholds. Frequencies below 1000 Hz show whole hertz; 999.6 rounds to "1000 Hz" but stays in
// Hz because the branch is chosen on the raw value. From 1000 Hz they show two decimals in kHz
// (9999 reads "10.00 kHz"), and from 10000 Hz one decimal. Percent halves go to the even
// neighbour: 50.5 reads "50" and 51.5 reads "52".
TEST (ParameterLayoutText, ValueTextCases)
{
    struct Case
    {
        // Every text function under test shares this signature, so one table can hold them all.
        juce::String (*toText) (float);
        float value;
        const char* expected;
    };

    const Case cases[] = {
        { tn::frequencyToText, 999.4f, "999 Hz" },
        { tn::frequencyToText, 999.6f, "1000 Hz" },
        { tn::frequencyToText, 1000.0f, "1.00 kHz" },
        { tn::frequencyToText, 1500.0f, "1.50 kHz" },
        { tn::frequencyToText, 9999.0f, "10.00 kHz" },
        { tn::frequencyToText, 10000.0f, "10.0 kHz" },
        { tn::frequencyToText, 12000.0f, "12.0 kHz" },
        { tn::highPassText, 20.0f, "OFF" },
        { tn::highPassText, 20.5f, "OFF" },
        { tn::highPassText, 21.0f, "21 Hz" },
        { tn::lowPassText, 19500.0f, "OFF" },
        { tn::lowPassText, 20000.0f, "OFF" },
        { tn::lowPassText, 19490.0f, "19.5 kHz" },
        { tn::toneText, 5.0f, "FLAT" },
        { tn::toneText, 5.01f, "FLAT" },
        { tn::toneText, 10.0f, "10.0  (+12.0 dB)" },
        { tn::toneText, 0.0f, "0.0  (-12.0 dB)" },
        { tn::toneText, 7.0f, "7.0  (+3.8 dB)" },
        { tn::toneText, 2.0f, "2.0  (-6.0 dB)" },
        { tn::decibelText, 0.04f, "0.0 dB" },
        { tn::decibelText, -0.04f, "0.0 dB" },
        { tn::decibelText, 3.5f, "+3.5 dB" },
        { tn::decibelText, -12.0f, "-12.0 dB" },
        { tn::gateText, -64.0f, "-64.0 dB" },
        { tn::knobText, 4.0f, "4.0" },
        { tn::micPositionText, 7.9f, "CAP" },
        { tn::micPositionText, 8.0f, "8 %" },
        { tn::micPositionText, 92.0f, "92 %" },
        { tn::micPositionText, 92.1f, "EDGE" },
        { tn::micDistanceText, 0.0f, "1.0 cm" },
        { tn::micDistanceText, 100.0f, "30.0 cm" },
        { tn::panText, -30.0f, "L30" },
        { tn::panText, 0.0f, "C" },
        { tn::panText, 25.0f, "R25" },
        { tn::panText, 100.0f, "R100" },
        { tn::percentText, 50.5f, "50 %" },
        { tn::percentText, 51.5f, "52 %" },
        { tn::qText, 1.0f, "Q 1.00" },
    };

    // Streams the input value into the failure message, because several cases share the same
    // function.
    for (const auto& c : cases)
        EXPECT_EQ (c.toText (c.value), c.expected) << "value " << c.value;
}
