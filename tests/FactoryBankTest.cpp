/*
 * Pins down the factory preset bank: its order and categories, the exact contents of chosen
 * records, and that every record names real, legal and allowed parameters once each. It also
 * checks where rarely used settings appear and counts characteristic settings per category. Every
 * test reads the one vector returned by factoryPresets(), held in bank. Records are found by name
 * and settings by parameter ID with linear searches. Only the legality test builds a processor, to
 * read each parameter's range.
 */
#include "presets/FactoryBank.h"

#include "engine/TharnokeProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

namespace
{
// A reference, so the tests see the bank's own storage. The first test also checks that
// factoryPresets() returns this same object on a second call.
const std::vector<FactoryPreset>& bank = factoryPresets();

// Returns the first record with that name, or null when there is none. Callers assert against null
// before using it.
const FactoryPreset* findPreset (const std::string& name)
{
    for (const auto& preset : bank)
        if (name == preset.name)
            return &preset;
    return nullptr;
}

// Returns the first setting with that ID in the record. Null means the record leaves that
// parameter alone.
const ParamValue* findSetting (const FactoryPreset& preset, const std::string& id)
{
    for (const auto& setting : preset.values)
        if (id == setting.paramID)
            return &setting;
    return nullptr;
}

/** Preset name -> value, for every record that names the parameter. */
std::map<std::string, float> recordsSetting (const std::string& id)
{
    // Records that omit the parameter are left out, so an empty map means no record sets it. Names
    // are keys, so if two records shared a name, only the later value would be kept.
    std::map<std::string, float> result;
    for (const auto& preset : bank)
        if (const auto* setting = findSetting (preset, id))
            result[preset.name] = setting->value;
    return result;
}

// Keeps only the keys, so two parameters can be compared by which records set them, whatever their
// values.
std::set<std::string> namesOf (const std::map<std::string, float>& records)
{
    std::set<std::string> names;
    for (const auto& entry : records)
        names.insert (entry.first);
    return names;
}

// Categories with their records in menu order. The first test walks these from bank index 1, after
// Init. 10 + 8 + 6 + 6 + 8 + 10 + 8 + 4 = 60, which with Init makes the 61 records the bank must
// hold.
const std::vector<std::pair<std::string, std::vector<std::string>>> expectedBanks {
    { "MODERN METAL", { "Tharn Modern", "Low B Wall", "Aggressive Wall", "Scooped Assault", "Tight Chug",
                        "Grit Machine", "Metalcore Punch", "Drop A Monster", "Blackened Buzz", "Modern Two-Cab" } },
    { "DJENT / PROG", { "Djent Clank", "Prog Growl", "Glass Clank", "Polyrhythm", "Neo Djent", "Odd Meter",
                        "Prog Burn", "Tapped Harmonics" } },
    { "DOOM / SLUDGE", { "Sludge Tar", "Doom Throne", "Drone Wall", "Swamp Rumble", "Funeral March",
                         "Stoner Desert" } },
    { "FUZZ / BROKEN", { "Fuzz Bomb", "Velcro Fuzz", "Broken Speaker", "Gated Fuzz", "Lo-Fi Crunch",
                         "Octave Hair" } },
    { "ROCK", { "Vintage Grind", "Rock Pick", "70s Stack", "Punk Pick", "Grunge Grit", "Garage Grind",
                "Hard Rock Growl", "Blues Bark" } },
    { "CLEAN / FINGER", { "Clean DI + Sub", "Fingerstyle Warm", "Studio Clean", "Motown Thump", "Slap Pop",
                          "Funk Snap", "Jazz Round", "Pick Clean Bright", "Ambient Wide", "Gospel Chops" } },
    { "MIX READY", { "Mix Ready Modern", "Wide Doubled", "Sub Heavy Mix", "Tape Warmth", "Wide Cabs",
                     "Radio Ready", "Dense Mix Cutter", "Pop Spread" } },
    { "SIGNATURE", { "Djinn Core", "Periphery Grind", "Low-Tuned Wall", "Clank Attack" } },
};

/** The records whose sound is fixed setting for setting, as "id value; id value; ..." in record order. */
const std::vector<std::pair<std::string, std::string>> fixedRecords {
    { "Tharn Modern",
      "comp 5.5; drive 6; mix 6.5; low 5; lowMid 4.5; highMid 6; treble 5.5; subOn 1; subLevel -1.5; "
      "subXover 120; subComp 60; satOn 1; satType 1; satLowDrive 0; satLowMix 0; satMidDrive 42; "
      "satMidMix 50; satHighDrive 28; satHighMix 38; cabinet 3; mic 2; micPos 35; micDist 4.1; eqHpf 35; "
      "eqLmFreq 350; eqLmGain -2.5; eqLmQ 1.2; eqHmFreq 1800; eqHmGain 2.5; eqHmQ 1.2; eqHighGain 0.5; "
      "eqLpf 9500; output -1" },
    { "Modern Two-Cab",
      "comp 5.5; drive 6; mix 6.5; low 5; lowMid 4.5; highMid 6; treble 5.5; subOn 1; subLevel -1.5; "
      "subXover 120; subComp 60; satOn 1; satType 1; satLowDrive 0; satLowMix 0; satMidDrive 42; "
      "satMidMix 50; satHighDrive 28; satHighMix 40; cabinet 3; mic 2; micDist 5.2; cabBOn 1; "
      "cabLevelB -5; eqHpf 35; eqLmFreq 350; eqLmGain -2.5; eqLmQ 1.2; eqHmFreq 1800; eqHmGain 2.5; "
      "eqHmQ 1.1; eqHighGain 0.5; eqLpf 9500; output 1.7" },
    { "Djent Clank",
      "voicing 1; comp 6; drive 6.5; mix 7; low 5; lowMid 4; highMid 6.5; treble 6; subOn 1; "
      "subLevel -1.5; subXover 120; subComp 60; satOn 1; satType 1; satLowDrive 0; satLowMix 0; "
      "satMidDrive 45; satMidMix 55; satHighDrive 35; cabinet 3; mic 2; micPos 35; micDist 4.1; eqHpf 35; "
      "eqLmFreq 350; eqLmGain -3; eqLmQ 1.4; eqHmFreq 2000; eqHmGain 3; eqHmQ 1.2; eqHighGain 0.5; "
      "eqLpf 9000; output -2.5" },
    { "Sludge Tar",
      "voicing 2; comp 6; drive 8.5; mix 7; low 7; lowMid 6.5; treble 3.5; satOn 1; satType 2; "
      "satLowDrive 30; satLowMix 35; satMidDrive 40; satMidMix 50; satHighDrive 0; satHighMix 0; "
      "speaker 3; cabinet 2; mic 5; micPos 55; eqHpf 30; eqLpf 4500" },
    { "Gated Fuzz",
      "voicing 1; comp 7; drive 9.5; mix 7.5; low 5.5; highMid 6; subOn 1; subLevel 1; subXover 120; "
      "subComp 60; satOn 1; satType 2; satLowDrive 0; satLowMix 0; satMidDrive 55; satMidMix 65; "
      "satHighDrive 40; satHighMix 55; eqHpf 35; eqLpf 7500; gateThresh -50; output -2" },
    { "Octave Hair",
      "voicing 1; comp 6; drive 8; mix 5; low 5.5; highMid 6.5; treble 6; subOn 1; subLevel 1; "
      "subXover 130; subComp 60; satOn 1; satType 2; satLowDrive 0; satLowMix 0; satMidMix 40; "
      "satHighDrive 75; satHighMix 80; satXLow 250; satXHigh 1200; cabinet 1; mic 2; eqHpf 35; eqLpf 8000" },
    { "Vintage Grind",
      "voicing 2; comp 3; drive 6; mix 5; low 6; lowMid 6; treble 4; speaker 3; cabinet 2; mic 5; "
      "eqLpf 6000" },
    { "Clean DI + Sub",
      "drive 1; mix 0; low 5.5; subOn 1; subLevel -3; subXover 160; subSplit 0; speaker 1; cabinet 1; "
      "mic 4" },
    { "Wide Cabs",
      "comp 5.5; drive 6; mix 6.5; low 5; lowMid 4.5; highMid 6.5; treble 5.5; subOn 1; subLevel -1.5; "
      "subXover 120; subComp 60; satOn 1; satType 1; satLowDrive 0; satLowMix 0; satMidDrive 42; "
      "satMidMix 50; satHighDrive 30; satHighMix 40; cabinet 3; mic 2; micPos 35; micDist 4.1; "
      "cabPanA -20; cabBOn 1; cabLevelB -4.5; cabPanB 20; eqHpf 35; eqLmFreq 350; eqLmGain -2.5; "
      "eqLmQ 1.2; eqHmFreq 1800; eqHmGain 2.5; eqHmQ 1.2; eqHighGain 0.5; eqLpf 9000; output 1.2; "
      "expanderOn 1; expander 30" },
    { "Clank Attack",
      "voicing 1; comp 5.5; drive 6; mix 7; low 4.5; lowMid 4; highMid 7; treble 6; subOn 1; "
      "subLevel -1.5; subXover 130; subComp 60; satOn 1; satType 1; satLowDrive 0; satLowMix 0; "
      "satMidDrive 32; satMidMix 40; satHighDrive 42; satHighMix 52; cabinet 3; mic 2; micPos 25; "
      "micDist 4.1; eqHpf 40; eqLmGain -2.5; eqLmQ 1.3; eqHmFreq 2200; eqHmGain 2.5; eqHmQ 1.2; "
      "eqHighGain 1; eqLpf 9500; output -4.4; expanderOn 1; expander 35" },
};

/** Never set by a factory preset: they belong to the player's setup, or keep slot B's model at its default. */
const char* const untouchable[] = { "bypass", "inGain", "inLock", "limitOn", "limitLock", "gateOn", "ampOn",
                                    "master", "studioBypass", "subPhase", "satOutput", "cabOn", "cabMode",
                                    "cabLevelA", "cabMode2", "speaker2", "cabinet2", "mic2", "micPos2",
                                    "micDist2", "eqOn" };

// A closed range: a setting counts when lo <= value <= hi.
struct Span
{
    float lo, hi;
};

// So wide that a row using it counts every record that names the parameter, whatever the value.
constexpr Span anyValue { -1.0e9f, 1.0e9f };
// The range holding exactly v. is (1) counts only settings equal to 1.0f, so two rows for one ID,
// one anyValue and one is (1), with the same count mean every record that sets it uses 1.
constexpr Span is (float v) { return { v, v }; }

/** In `bank`, exactly `count` records set `id` to a value within `span`. */
struct BankCount
{
    // Compared with each record's category as text.
    const char* bank;
    const char* id;
    Span span;
    // An exact count, so one record too many fails as surely as one too few.
    int count;
};

// Where a choice's spread is given in full ("voicing" 1 in four), an anyValue row pins the others to the default.
const BankCount bankCharacter[] = {
    { "MODERN METAL", "voicing", anyValue, 4 },   { "MODERN METAL", "voicing", is (1), 4 },
    { "MODERN METAL", "drive", { 6, 7.5f }, 10 }, { "MODERN METAL", "subOn", is (1), 10 },
    { "MODERN METAL", "satOn", is (1), 10 },      { "MODERN METAL", "satType", is (1), 9 },
    { "MODERN METAL", "satType", is (2), 1 },     { "MODERN METAL", "satLowDrive", is (0), 10 },
    { "MODERN METAL", "satLowMix", is (0), 10 },  { "MODERN METAL", "eqLpf", { 8500, 9500 }, 10 },
    { "MODERN METAL", "cabBOn", anyValue, 2 },    { "MODERN METAL", "expanderOn", anyValue, 0 },

    { "DJENT / PROG", "voicing", anyValue, 3 },     { "DJENT / PROG", "voicing", is (1), 3 },
    { "DJENT / PROG", "drive", anyValue, 7 },       { "DJENT / PROG", "drive", { 5.5f, 6.5f }, 7 },
    { "DJENT / PROG", "subOn", is (1), 8 },         { "DJENT / PROG", "satOn", is (1), 8 },
    { "DJENT / PROG", "satType", anyValue, 5 },     { "DJENT / PROG", "satType", is (1), 5 },
    { "DJENT / PROG", "satLowDrive", is (0), 8 },   { "DJENT / PROG", "satLowMix", is (0), 8 },
    { "DJENT / PROG", "eqLpf", { 9000, 10000 }, 8 }, { "DJENT / PROG", "expanderOn", anyValue, 2 },
    { "DJENT / PROG", "cabBOn", anyValue, 0 },

    { "DOOM / SLUDGE", "voicing", is (2), 5 },          { "DOOM / SLUDGE", "voicing", is (1), 1 },
    { "DOOM / SLUDGE", "drive", { 6.5f, 9 }, 6 },       { "DOOM / SLUDGE", "subOn", anyValue, 5 },
    { "DOOM / SLUDGE", "subOn", is (1), 5 },            { "DOOM / SLUDGE", "satOn", anyValue, 3 },
    { "DOOM / SLUDGE", "satOn", is (1), 3 },            { "DOOM / SLUDGE", "satType", anyValue, 2 },
    { "DOOM / SLUDGE", "satType", is (2), 2 },          { "DOOM / SLUDGE", "eqLpf", { 3800, 6000 }, 6 },
    { "DOOM / SLUDGE", "expanderOn", anyValue, 1 },     { "DOOM / SLUDGE", "cabBOn", anyValue, 0 },

    { "FUZZ / BROKEN", "voicing", is (1), 4 },          { "FUZZ / BROKEN", "voicing", is (2), 2 },
    { "FUZZ / BROKEN", "drive", { 6, 10 }, 6 },         { "FUZZ / BROKEN", "satOn", is (1), 6 },
    { "FUZZ / BROKEN", "satType", is (2), 5 },          { "FUZZ / BROKEN", "satType", is (1), 1 },
    { "FUZZ / BROKEN", "subOn", anyValue, 4 },          { "FUZZ / BROKEN", "subOn", is (1), 4 },
    { "FUZZ / BROKEN", "eqLpf", { 3500, 8000 }, 6 },    { "FUZZ / BROKEN", "expanderOn", anyValue, 0 },
    { "FUZZ / BROKEN", "cabBOn", anyValue, 0 },

    { "ROCK", "voicing", anyValue, 6 },     { "ROCK", "voicing", is (2), 5 },
    { "ROCK", "voicing", is (1), 1 },       { "ROCK", "drive", anyValue, 6 },
    { "ROCK", "drive", { 4, 7 }, 6 },       { "ROCK", "subOn", anyValue, 1 },
    { "ROCK", "subOn", is (1), 1 },         { "ROCK", "satOn", anyValue, 1 },
    { "ROCK", "satOn", is (1), 1 },         { "ROCK", "eqLpf", { 6000, 9000 }, 8 },
    { "ROCK", "expanderOn", anyValue, 0 },  { "ROCK", "cabBOn", anyValue, 0 },

    { "CLEAN / FINGER", "voicing", anyValue, 3 },     { "CLEAN / FINGER", "voicing", is (2), 3 },
    { "CLEAN / FINGER", "drive", { 0.5f, 2 }, 10 },   { "CLEAN / FINGER", "satOn", anyValue, 0 },
    { "CLEAN / FINGER", "subOn", anyValue, 3 },       { "CLEAN / FINGER", "subOn", is (1), 3 },
    { "CLEAN / FINGER", "expanderOn", anyValue, 6 },  { "CLEAN / FINGER", "cabBOn", anyValue, 0 },

    { "MIX READY", "subOn", is (1), 8 },        { "MIX READY", "satOn", anyValue, 7 },
    { "MIX READY", "satOn", is (1), 7 },        { "MIX READY", "satType", anyValue, 6 },
    { "MIX READY", "satType", is (1), 6 },      { "MIX READY", "expanderOn", anyValue, 7 },
    { "MIX READY", "drive", { 3, 6.5f }, 8 },   { "MIX READY", "cabBOn", anyValue, 2 },

    { "SIGNATURE", "subOn", is (1), 4 },        { "SIGNATURE", "satOn", is (1), 4 },
    { "SIGNATURE", "satType", is (1), 4 },      { "SIGNATURE", "satLowDrive", is (0), 4 },
    { "SIGNATURE", "satLowMix", is (0), 4 },    { "SIGNATURE", "drive", { 6, 7 }, 4 },
    { "SIGNATURE", "voicing", anyValue, 2 },    { "SIGNATURE", "voicing", is (1), 2 },
    { "SIGNATURE", "expanderOn", anyValue, 2 }, { "SIGNATURE", "cabBOn", anyValue, 1 },
};
} // namespace

// Record 0 is Init, with an empty category and no settings.
TEST (FactoryBankTest, HoldsInitThenTheEightBanksInMenuOrder)
{
    ASSERT_EQ (bank.size(), 61u);
    EXPECT_STREQ (bank[0].name, "Init");
    EXPECT_STREQ (bank[0].category, "");
    EXPECT_TRUE (bank[0].values.empty());

    // index walks the bank in step with the expected names. A record out of order or in the wrong
    // category therefore fails at its own index.
    size_t index = 1;
    for (const auto& [category, names] : expectedBanks)
        for (const auto& name : names)
        {
            // Asserting before indexing keeps a short bank from being read past its end.
            ASSERT_LT (index, bank.size());
            EXPECT_EQ (bank[index].name, name) << "index " << index;
            EXPECT_EQ (bank[index].category, category) << name;
            ++index;
        }
    // Reaching exactly the bank's size means nothing follows the last SIGNATURE record.
    EXPECT_EQ (index, bank.size());
    // Same address, so factoryPresets() hands back one shared vector and does not build a new one
    // per call.
    EXPECT_EQ (&factoryPresets(), &bank);
}

TEST (FactoryBankTest, FixedRecordsMatchSettingForSetting)
{
    for (const auto& [name, text] : fixedRecords)
    {
        SCOPED_TRACE (name);
        const auto* preset = findPreset (name);
        ASSERT_NE (preset, nullptr);

        // Splits only on ';', with no quote characters, into 'id value' entries. trim below drops
        // the space after each ';'. IDs therefore must not contain spaces.
        const auto settings = juce::StringArray::fromTokens (juce::String (text), ";", "");
        // Counts are compared first, so a record with a setting added or removed fails before the
        // entries are matched pairwise.
        ASSERT_EQ (preset->values.size(), (size_t) settings.size());
        for (int i = 0; i < settings.size(); ++i)
        {
            const auto expected = settings[i].trim();
            const auto& actual = preset->values[(size_t) i];
            // Entries are compared in record order: the ID is the text before the first space. For
            // 'subLevel -1.5' that is subLevel.
            EXPECT_EQ (juce::String (actual.paramID), expected.upToFirstOccurrenceOf (" ", false, false));
            // The value is the text after the first space, read with getFloatValue, so 'subLevel
            // -1.5' gives -1.5f.
            EXPECT_FLOAT_EQ (actual.value, expected.fromFirstOccurrenceOf (" ", false, false).getFloatValue())
                << expected;
        }
    }
}

// Every value must survive the snap that loading applies, so a freshly loaded preset reads back exactly as written.
TEST (FactoryBankTest, EveryRecordNamesLegalValuesOfFreeParameters)
{
    // The processor is built only to look up each parameter and its range.
    TharnokeProcessor processor;
    const std::set<std::string> forbidden (std::begin (untouchable), std::end (untouchable));

    // Starts at 1, skipping Init, which has no settings.
    for (size_t i = 1; i < bank.size(); ++i)
    {
        const auto& preset = bank[i];
        SCOPED_TRACE (preset.name);
        // Every record sets between 10 and 39 parameters, both ends included.
        EXPECT_GE (preset.values.size(), 10u);
        EXPECT_LE (preset.values.size(), 39u);

        std::set<std::string> seen;
        for (const auto& setting : preset.values)
        {
            SCOPED_TRACE (setting.paramID);
            // insert returns false as its second part when this ID was already seen in the same
            // record.
            EXPECT_TRUE (seen.insert (setting.paramID).second) << "named twice";
            // No record may set any parameter on the untouchable list.
            EXPECT_EQ (forbidden.count (setting.paramID), 0u);

            const auto* parameter = processor.parameters.getParameter (setting.paramID);
            // An unknown ID is reported and skipped, since there is no range to check its value
            // against.
            if (parameter == nullptr)
            {
                ADD_FAILURE() << "not a parameter";
                continue;
            }
            const auto& range = parameter->getNormalisableRange();
            // The value must lie inside the parameter's range, ends included.
            EXPECT_GE (setting.value, range.start);
            EXPECT_LE (setting.value, range.end);
            // snapToLegalValue moves the value onto the range's grid. The value must already sit
            // within a thousandth of one interval of that point, so it loads unchanged. Where the
            // interval is 0, the tolerance is 0 too.
            EXPECT_NEAR (range.snapToLegalValue (setting.value), setting.value, range.interval * 1.0e-3f);
        }
    }
}

TEST (FactoryBankTest, RareSettingsBelongToTheirRecordsOnly)
{
    // Each parameter may appear only in the listed records, with exactly these values. The maps
    // compare names and values at once, so an extra record, a missing one or a changed value all
    // fail.
    const std::pair<const char*, std::map<std::string, float>> exclusive[] = {
        { "gateThresh", { { "Gated Fuzz", -50 } } },
        { "subSplit", { { "Clean DI + Sub", 0 } } },
        { "satXLow", { { "Octave Hair", 250 } } },
        { "satXHigh", { { "Octave Hair", 1200 } } },
        { "cabPanA", { { "Wide Cabs", -20 } } },
        { "cabPanB", { { "Wide Cabs", 20 } } },
        { "cabBOn", { { "Aggressive Wall", 1 }, { "Modern Two-Cab", 1 }, { "Mix Ready Modern", 1 },
                      { "Wide Cabs", 1 }, { "Periphery Grind", 1 } } },
        { "eqHighFreq", { { "Gospel Chops", 4000 }, { "Pop Spread", 5000 } } },
    };
    for (const auto& [id, records] : exclusive)
        EXPECT_EQ (recordsSetting (id), records) << id;

    // Each switch comes with its amount, and the pairs occur in a fixed number of records.
    const std::tuple<const char*, const char*, size_t> pairs[] = {
        { "cabBOn", "cabLevelB", 5 },
        { "eqLowFreq", "eqLowGain", 6 },
        { "expanderOn", "expander", 18 },
    };
    for (const auto& [first, second, count] : pairs)
    {
        EXPECT_EQ (namesOf (recordsSetting (first)), namesOf (recordsSetting (second))) << first;
        EXPECT_EQ (recordsSetting (first).size(), count) << first;
    }
    // Every expanderOn that appears is 1, so no record turns the expander off explicitly.
    for (const auto& entry : recordsSetting ("expanderOn"))
        EXPECT_EQ (entry.second, 1.0f) << entry.first;
}

TEST (FactoryBankTest, EachBankHasItsCharacter)
{
    // Each rule counts, within one category, the records that set the parameter inside the span.
    // Records that omit it are not counted. For MODERN METAL, voicing anyValue 4 and is (1) 4
    // together mean four records set voicing, all to 1.
    for (const auto& rule : bankCharacter)
    {
        int count = 0;
        for (const auto& preset : bank)
            if (rule.bank == std::string (preset.category))
                if (const auto* setting = findSetting (preset, rule.id))
                    count += (setting->value >= rule.span.lo && setting->value <= rule.span.hi) ? 1 : 0;

        // The message names the category, the parameter and the span, because one loop checks
        // every rule.
        EXPECT_EQ (count, rule.count) << rule.bank << ": " << rule.id << " in [" << rule.span.lo << ", "
                                      << rule.span.hi << "]";
    }
}
