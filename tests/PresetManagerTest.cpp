/*
 * Drives the preset manager through a processor that lives in a temporary home. It covers the
 * listing of factory and user files, loading by index with clamping and wrap-around, and locks
 * that keep their parameters. It also covers notifications on load, saving with refused names,
 * deleting to the trash, names without an entry, and restoring from processor state. Each test
 * reads manager fields such as entries, currentIndex, currentName and listVersion, and compares
 * parameter values before and after a call.
 */
#include "tests/PresetFixture.h"

#include "presets/PresetFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// parameterGestureChanged is called for both the start and the end of a gesture, so one begin/end
// pair adds 2 to gestures.
struct CountingListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int index, float) override { changed.push_back (index); }
    void parameterGestureChanged (int, bool) override { ++gestures; }

    std::vector<int> changed;
    int gestures = 0;
};

/** A short decaying impulse, enough for a cabinet slot to accept. */
void writeImpulseResponse (const juce::File& file)
{
    // The response has 2048 samples decaying as exp(-0.01 i), with every odd sample negated and
    // halved; sample 1 is about -0.495.
    juce::AudioBuffer<float> response (1, 2048);
    for (int i = 0; i < response.getNumSamples(); ++i)
        response.setSample (0, i, std::exp (-0.01f * (float) i) * (i % 2 == 0 ? 1.0f : -0.5f));

    // FileOutputStream writes on from the end of an existing file, so any older file is deleted
    // first.
    file.deleteFile();
    // On success the writer owns the stream, which is released only after the null check. If
    // createWriterFor fails, the unique_ptr still deletes the stream.
    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples()));
}
} // namespace

class PresetManagerTest : public PresetFixture
{
};

TEST_F (PresetManagerTest, NewProcessorListsFactoryThenUserFilesAndStartsOnInit)
{
    const auto folder = presetFolder();
    // The empty name gives a file called just ".tnpreset".
    for (auto* name : { "Bass 10", "bass 9", "Bass 2", "My.Tone", "" })
        writeFile (folder.getChildFile (juce::String (name) + ".tnpreset"), emptyPreset);
    writeFile (folder.getChildFile ("Broken.tnpreset"), "<THARNOKESTATE><PARAM");
    writeFile (folder.getChildFile ("Sub/Deep.tnpreset"), emptyPreset);
    writeFile (folder.getChildFile ("Notes.txt"), emptyPreset);

    // The fixture's processor scanned the folder before these files existed, so a new one is built
    // to list them.
    processor = std::make_unique<TharnokeProcessor>();
    auto& m = manager();

    // There are 61 factory entries plus 5 user files. Broken.tnpreset, Sub/Deep.tnpreset and
    // Notes.txt are not counted.
    ASSERT_EQ (m.entries.size(), 61u + 5u);
    for (size_t i = 0; i < 61; ++i)
    {
        EXPECT_TRUE (m.entries[i].isFactory) << i;
        EXPECT_EQ (m.entries[i].file, juce::File()) << i;
    }
    EXPECT_EQ (m.entries[0].name, "Init");
    EXPECT_EQ (m.entries[0].category, "");

    // Natural order, case ignored; listed under the file name; the malformed and the nested file are left out.
    const std::vector<juce::String> expected { ".tnpreset", "Bass 2", "bass 9", "Bass 10", "My.Tone" };
    EXPECT_EQ (userNames(), expected);
    // Index 62 is 61 factory entries plus ".tnpreset", which sorts first among the user files.
    EXPECT_EQ (m.entries[62].file, folder.getChildFile ("Bass 2.tnpreset"));

    EXPECT_EQ (m.currentIndex, 0);
    EXPECT_EQ (m.currentName, "Init");
    EXPECT_EQ (m.listVersion, 2);
    EXPECT_FALSE (m.isModified());
}

TEST_F (PresetManagerTest, LoadClampsTheIndexAndSteppingWrapsAround)
{
    writeFile (presetFolder().getChildFile ("Mine.tnpreset"), emptyPreset);
    manager().rescan();
    auto& m = manager();
    const int n = (int) m.entries.size();
    // 61 factory entries plus Mine gives 62.
    ASSERT_EQ (n, 62);

    struct Step
    {
        const char* what;
        std::function<void()> action;
        int expectedIndex;
    };

    // Each step starts from the index the step before left. After loading n + 5 clamps to n - 1,
    // next wraps to 0, previous from there wraps back to n - 1, and so on.
    const std::vector<Step> steps {
        { "load -3", [&] { m.loadPreset (-3); }, 0 },
        { "load n + 5", [&] { m.loadPreset (n + 5); }, n - 1 },
        { "next from last", [&] { m.nextPreset(); }, 0 },
        { "previous from first", [&] { m.previousPreset(); }, n - 1 },
        { "previous", [&] { m.previousPreset(); }, n - 2 },
        { "next", [&] { m.nextPreset(); }, n - 1 },
    };

    for (const auto& step : steps)
    {
        // Every step, even a clamped or wrapped one, must raise listVersion by exactly one.
        const auto version = m.listVersion;
        step.action();
        EXPECT_EQ (m.currentIndex, step.expectedIndex) << step.what;
        EXPECT_EQ (m.currentName, m.entries[(size_t) step.expectedIndex].name) << step.what;
        EXPECT_EQ (m.listVersion, version + 1) << step.what;
        EXPECT_FALSE (m.isModified()) << step.what;
    }
}

TEST_F (PresetManagerTest, LocksKeepTheirParametersAndBypassNeverChangesOnLoad)
{
    auto& m = manager();
    // inLock guards inGain and limitLock guards limitOn. Drive has no lock, so Init's value must
    // replace 9.
    set ("bypass", 1.0f);
    set ("inLock", 1.0f);
    set ("inGain", 6.0f);
    set ("limitLock", 1.0f);
    set ("limitOn", 0.0f);
    set ("drive", 9.0f);

    m.loadPreset (0);

    EXPECT_EQ (get ("bypass"), 1.0f);
    EXPECT_EQ (get ("inLock"), 1.0f);
    EXPECT_EQ (get ("limitLock"), 1.0f);
    EXPECT_EQ (get ("inGain"), 6.0f);
    EXPECT_EQ (get ("limitOn"), 0.0f);
    EXPECT_NE (get ("drive"), 9.0f);

    // The locked values and the locks differ from "Init": the sound reads as modified straight after loading.
    EXPECT_TRUE (m.isModified());

    // With both locks released, Init's inGain of 0 and limitOn of 1 come through. Bypass keeps 1,
    // and it still does not count as modified.
    set ("inLock", 0.0f);
    set ("limitLock", 0.0f);
    m.loadPreset (0);
    EXPECT_EQ (get ("inGain"), 0.0f);
    EXPECT_EQ (get ("limitOn"), 1.0f);
    EXPECT_EQ (get ("bypass"), 1.0f);
    EXPECT_FALSE (m.isModified());

    // Bypass is never compared; a lock is.
    set ("bypass", 0.0f);
    EXPECT_FALSE (m.isModified());
    set ("limitLock", 1.0f);
    EXPECT_TRUE (m.isModified());
}

TEST_F (PresetManagerTest, UnchangedParametersGetNoGestureAndNoNotification)
{
    auto& m = manager();
    CountingListener listener;
    for (auto* p : processor->getParameters())
        p->addListener (&listener);

    // The fresh processor already matches Init, so this load must send neither value changes nor
    // gestures.
    m.loadPreset (0);
    EXPECT_TRUE (listener.changed.empty());
    EXPECT_EQ (listener.gestures, 0);

    set ("drive", 8.0f);
    // The notification from setting drive is dropped, so only what the load sends is counted.
    listener.changed.clear();
    m.loadPreset (0);
    ASSERT_EQ (listener.changed.size(), 1u);
    EXPECT_EQ (processor->parameters.getParameter ("drive")->getParameterIndex(), listener.changed.front());
    // Two gesture calls are one begin and one end around the single changed parameter.
    EXPECT_EQ (listener.gestures, 2);

    for (auto* p : processor->getParameters())
        p->removeListener (&listener);
}

TEST_F (PresetManagerTest, FactoryPresetSetsEveryParameterAndClearsBothImpulseResponseSlots)
{
    auto& m = manager();

    const auto cabA = home.getFolder().getChildFile ("Cab A.wav");
    const auto cabB = home.getFolder().getChildFile ("Cab B.wav");
    writeImpulseResponse (cabA);
    writeImpulseResponse (cabB);
    // Both cabinet slots are filled so that the factory load below has two slots to clear.
    ASSERT_TRUE (processor->loadImpulseResponse (0, cabA));
    ASSERT_TRUE (processor->loadImpulseResponse (1, cabB));

    // A user preset remembers both files by their full paths and brings them back.
    ASSERT_TRUE (m.savePreset ("With IR"));
    const auto& saved = m.entries[(size_t) m.currentIndex].state;
    EXPECT_EQ (saved["irPath"].toString(), cabA.getFullPathName());
    EXPECT_EQ (saved["irPathB"].toString(), cabB.getFullPathName());

    // Every parameter away from its default, then a factory preset.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (p->getValue() < 0.5f ? 0.9f : 0.1f);
    // Both locks are released so the factory preset can set inGain and limitOn as well.
    set ("inLock", 0.0f);
    set ("limitLock", 0.0f);
    const auto before = values();

    const int gatedFuzz = indexOf ("Gated Fuzz");
    ASSERT_GT (gatedFuzz, 0);
    m.loadPreset (gatedFuzz);

    EXPECT_EQ (processor->getImpulseResponseLabel (0), "NO IR LOADED");
    EXPECT_EQ (processor->getImpulseResponseLabel (1), "NO IR LOADED");
    EXPECT_FLOAT_EQ (get ("gateThresh"), -50.0f);
    EXPECT_EQ (get ("cabMode"), 0.0f);
    EXPECT_EQ (get ("cabMode2"), 0.0f);

    const auto& state = m.entries[(size_t) gatedFuzz].state;
    for (auto* p : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = ranged->getParameterID();
        // Only bypass and the two locks keep their earlier values; every other parameter comes
        // from the preset's state.
        if (id == "bypass" || id == "inLock" || id == "limitLock")
        {
            EXPECT_EQ (ranged->getValue(), before.at (id)) << id;
            continue;
        }
        const auto child = state.getChildWithProperty ("id", id);
        ASSERT_TRUE (child.isValid()) << id;
        // Values are compared in real units with a tolerance of 1e-4 times (|v| + 1). For example,
        // -50 allows about 0.0051.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), (float) (double) child["value"],
                     1.0e-4f * (std::abs ((float) (double) child["value"]) + 1.0f))
            << id;
    }
    EXPECT_FALSE (m.isModified());

    // The user preset brings both files back by path, and they are shown under their file names
    // without extension.
    m.loadPreset (indexOf ("With IR"));
    EXPECT_EQ (processor->getImpulseResponseLabel (0), "Cab A");
    EXPECT_EQ (processor->getImpulseResponseLabel (1), "Cab B");
    EXPECT_EQ (get ("cabMode"), 1.0f);
}

TEST_F (PresetManagerTest, SaveRefusesFactoryNamesAndOverwritesUserPresets)
{
    auto& m = manager();
    const auto folder = presetFolder();

    // Factory names match with case and surrounding spaces ignored, so " INIT " and "gated fuzz"
    // are refused. Empty, blank and "?*:|" names are refused too. None of them changes the name or
    // listVersion, or writes a file.
    for (auto* name : { " INIT ", "init", "Init", "gated fuzz", "", "   ", "?*:|" })
    {
        const auto version = m.listVersion;
        EXPECT_FALSE (m.savePreset (name)) << name;
        EXPECT_EQ (m.currentName, "Init") << name;
        EXPECT_EQ (m.listVersion, version) << name;
    }
    EXPECT_EQ (PresetFile::findIn (folder).size(), 0);

    set ("drive", 7.0f);
    ASSERT_TRUE (m.savePreset ("My Tone"));
    EXPECT_EQ (m.currentName, "My Tone");
    EXPECT_EQ (m.currentIndex, indexOf ("My Tone"));
    EXPECT_FALSE (m.isModified());

    set ("drive", 3.0f);
    EXPECT_TRUE (m.isModified());
    // The name is trimmed to "My Tone", so the same file is overwritten and only one user entry
    // remains.
    ASSERT_TRUE (m.savePreset ("  My Tone "));
    EXPECT_EQ (userNames(), std::vector<juce::String> { "My Tone" });
    EXPECT_FALSE (m.isModified());

    // The overwritten file holds the new sound.
    set ("drive", 9.0f);
    m.loadPreset (indexOf ("My Tone"));
    EXPECT_FLOAT_EQ (get ("drive"), 3.0f);
}

TEST_F (PresetManagerTest, DeletingTheCurrentUserPresetMakesInitCurrentWithoutChangingTheSound)
{
    auto& m = manager();
    set ("drive", 7.0f);
    ASSERT_TRUE (m.savePreset ("Alpha"));
    set ("drive", 8.0f);
    ASSERT_TRUE (m.savePreset ("Beta"));
    const auto alphaFile = m.entries[(size_t) indexOf ("Alpha")].file;
    const auto betaFile = m.entries[(size_t) indexOf ("Beta")].file;

    // Factory entries and bad indices are refused.
    for (int index : { 0, 60, -1, (int) m.entries.size() })
        EXPECT_FALSE (m.deletePreset (index)) << index;

    // Another preset: the current one stays current at its new index.
    ASSERT_TRUE (m.deletePreset (indexOf ("Alpha")));
    EXPECT_FALSE (alphaFile.exists());
    EXPECT_EQ (m.currentName, "Beta");
    EXPECT_EQ (m.currentIndex, indexOf ("Beta"));

    const auto sound = values();
    // Deleting the current preset makes Init current but leaves every parameter as it was, so the
    // sound now differs from Init and reads as modified.
    ASSERT_TRUE (m.deletePreset (m.currentIndex));
    EXPECT_FALSE (betaFile.exists());
    EXPECT_EQ (m.currentName, "Init");
    EXPECT_EQ (m.currentIndex, 0);
    EXPECT_EQ (values(), sound);
    EXPECT_TRUE (m.isModified());
    EXPECT_TRUE (userNames().empty());

    // Both files went to the trash, not away for good.
    const auto trashFiles = home.getFolder().getChildFile (".local/share/Trash/files");
    EXPECT_TRUE (trashFiles.getChildFile ("Alpha.tnpreset").existsAsFile());
    EXPECT_TRUE (trashFiles.getChildFile ("Beta.tnpreset").existsAsFile());
}

TEST_F (PresetManagerTest, DeleteFailsAndKeepsTheFileWhenTheTrashCannotTakeIt)
{
    auto& m = manager();
    ASSERT_TRUE (m.savePreset ("Keep Me"));
    const auto file = m.entries[(size_t) m.currentIndex].file;

    // The data folder is a plain file, so no trash can be made under it.
    const auto blocker = home.getFolder().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    ::setenv ("XDG_DATA_HOME", blocker.getFullPathName().toRawUTF8(), 1);

    const auto version = m.listVersion;
    // A failed delete leaves the file, the current name, listVersion and the list as they were.
    EXPECT_FALSE (m.deletePreset (m.currentIndex));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (m.currentName, "Keep Me");
    EXPECT_EQ (m.listVersion, version);
    EXPECT_EQ (userNames(), std::vector<juce::String> { "Keep Me" });
}

TEST_F (PresetManagerTest, CurrentNameWithoutAnEntryIsKeptAndNeverReadsAsModified)
{
    auto& m = manager();
    const auto version = m.listVersion;

    // An empty name is ignored and does not raise listVersion.
    m.setCurrentName ({});
    EXPECT_EQ (m.currentName, "Init");
    EXPECT_EQ (m.listVersion, version);

    m.loadPreset (5);
    m.setCurrentName ("Nobody");
    EXPECT_EQ (m.currentName, "Nobody");
    EXPECT_EQ (m.currentIndex, 5);
    // The load and the rename each raise listVersion once. A name with no matching entry keeps
    // currentIndex at 5.
    EXPECT_EQ (m.listVersion, version + 2);
    set ("drive", 0.5f);
    // With no entry to compare against, changing a parameter does not mark the preset modified.
    EXPECT_FALSE (m.isModified());

    // Naming an existing entry moves currentIndex to that entry.
    m.setCurrentName (m.entries[7].name);
    EXPECT_EQ (m.currentIndex, 7);

    // The current user preset's file removed behind the manager's back.
    ASSERT_TRUE (m.savePreset ("Gone"));
    ASSERT_TRUE (presetFolder().getChildFile ("Gone.tnpreset").deleteFile());
    m.rescan();
    // Once its file is gone, the rescan puts the index back at 0 but keeps the name "Gone", which
    // again never reads as modified.
    EXPECT_EQ (m.currentIndex, 0);
    EXPECT_EQ (m.currentName, "Gone");
    EXPECT_FALSE (m.isModified());
}

TEST_F (PresetManagerTest, ProcessorStateRemembersTheCurrentPreset)
{
    auto& m = manager();
    const int djentClank = indexOf ("Djent Clank");
    ASSERT_GT (djentClank, 0);
    m.loadPreset (djentClank);

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    m.loadPreset (0);
    const auto version = m.listVersion;
    // Restoring the block brings back the preset's name and index and raises listVersion once.
    processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (m.currentName, "Djent Clank");
    EXPECT_EQ (m.currentIndex, djentClank);
    EXPECT_EQ (m.listVersion, version + 1);
    EXPECT_FALSE (m.isModified());

    // A fresh processor restoring the block lands on the same preset.
    TharnokeProcessor other;
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (other.presetManager->currentName, "Djent Clank");
    EXPECT_EQ (other.presetManager->currentIndex, djentClank);
    EXPECT_FALSE (other.presetManager->isModified());
}
