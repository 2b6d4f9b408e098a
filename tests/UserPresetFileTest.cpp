/*
 * Tests how the preset manager writes and reads user preset files. Together they cover the saved
 * XML layout and the round trip of every value, how any typed name becomes a file name inside the
 * preset folder, how non-numeric and out-of-range values load, which files a folder scan passes
 * over, what a root-only file resets, and how non-ASCII paths are stored. Each test reaches the
 * manager through manager() and the folder through presetFolder(). Files written by hand need
 * rescan() before indexOf() can find them, and the lock parameters are set before a load because a
 * lock that is on keeps its parameter's value.
 */
#include "tests/PresetFixture.h"

#include "presets/PresetFile.h"

#include <set>
#include <sys/stat.h>

class UserPresetFile : public PresetFixture
{
protected:
    /** Every parameter somewhere away from its default, the locks left off so a load reaches everything. */
    void scatterParameters (int seed)
    {
        // A fixed seed scatters the same values on every run, and seeds 1 and 2 differ, so the
        // second scatter moves values away from the saved ones.
        juce::Random random (seed);
        for (auto* p : processor->getParameters())
        {
            // Every parameter is assumed to be ranged. Sending the random number through
            // convertFrom0to1 and back snaps it onto a value the parameter can hold, such as a
            // step of a choice, so it survives a save and load unchanged.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (random.nextFloat())));
        }
        // With both locks off, a load reaches the parameters they would otherwise hold, such as
        // inGain in the root-only test.
        set ("inLock", 0.0f);
        set ("limitLock", 0.0f);
    }
};

TEST_F (UserPresetFile, SavedFileHasTheDocumentedLayoutAndLoadingRestoresEveryValue)
{
    auto& m = manager();
    scatterParameters (1);
    // The values before saving, which the load is later compared against.
    const auto saved = values();
    ASSERT_TRUE (m.savePreset ("My Tone"));

    const auto file = presetFolder().getChildFile ("My Tone.tnpreset");
    ASSERT_TRUE (file.existsAsFile());
    // Saving also makes the new file the current entry.
    EXPECT_EQ (m.entries[(size_t) m.currentIndex].file, file);

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<THARNOKESTATE "));
    EXPECT_TRUE (text.endsWith ("\r\n</THARNOKESTATE>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n  <PARAM id=\"bypass\" value=\""));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "THARNOKESTATE");
    // The root carries exactly these four attributes, in this order.
    const juce::StringArray attributes { "version", "irPath", "irPathB", "presetName" };
    ASSERT_EQ (xml->getNumAttributes(), attributes.size());
    for (int i = 0; i < attributes.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), attributes[i]);
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.0.0");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "My Tone");
    // The file holds 69 child elements, and each is a PARAM.
    EXPECT_EQ (xml->getNumChildElements(), 69);
    for (auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), "PARAM");

    // Everything but bypass and the locks comes back from the file.
    scatterParameters (2);
    // Bypass is flipped away from its saved value, so the loop can show that a load leaves it
    // alone.
    set ("bypass", saved.at ("bypass") < 0.5f ? 1.0f : 0.0f);
    m.loadPreset (m.currentIndex);
    // Both scatters turned the locks off, so they match as well. Every other value must come back
    // within 1e-6.
    for (const auto& [id, value] : values())
    {
        if (id == "bypass")
            EXPECT_NE (value, saved.at (id));
        else
            EXPECT_NEAR (value, saved.at (id), 1.0e-6f) << id;
    }
    // Straight after a load, the manager reports no change.
    EXPECT_FALSE (m.isModified());

    // After a state restore the live tree also carries "preset" and "uiWidth", ahead of "presetName".
    processor->uiWidth = 1500;
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    // A round trip through the host state adds "preset" and "uiWidth" to the live tree. The next
    // save writes them in tree order, before presetName.
    processor->setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (m.savePreset ("After Restore"));
    const auto restored = juce::parseXML (presetFolder().getChildFile ("After Restore.tnpreset"));
    ASSERT_NE (restored, nullptr);
    const juce::StringArray restoredAttributes { "version", "irPath", "irPathB", "preset", "uiWidth", "presetName" };
    ASSERT_EQ (restored->getNumAttributes(), restoredAttributes.size());
    for (int i = 0; i < restoredAttributes.size(); ++i)
        EXPECT_EQ (restored->getAttributeName (i), restoredAttributes[i]);
}

TEST_F (UserPresetFile, HostileNamesLandInsideTheFolderOrAreRefused)
{
    // fileStem is the name the file must get once the typed name is cleaned.
    struct Case
    {
        juce::String name;
        juce::String fileStem; // empty: the save is refused
    };

    // Sixty characters, cut to 48 in the expected stem, as are the 200 y's. Separators and ":?,#;"
    // are dropped, while "~", lone dots and control characters stay. A name that is only
    // whitespace, or only dropped characters, is refused.
    const auto sixtyDigits = juce::String::repeatedString ("0123456789", 6);
    const std::vector<Case> cases {
        { "~x", "~x" },
        { "~", "~" },
        { "~root", "~root" },
        { "~/x", "~x" },
        { "../x", "..x" },
        { "..\\x", "..x" },
        { "a/b", "ab" },
        { "..", ".." },
        { ".", "." },
        { "/etc/passwd", "etcpasswd" },
        { "Name: what?", "Name what" },
        { "a,b#c;d", "abcd" },
        { "tab\tin\x01side\x7f", "tab\tin\x01side\x7f" },
        { juce::String::repeatedString ("y", 200), juce::String::repeatedString ("y", 48) },
        { sixtyDigits, sixtyDigits.substring (0, 48) },
        { "\t\r\n ", {} },
        { "/\\:*?", {} },
    };

    auto& m = manager();
    const auto folder = presetFolder();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    std::set<juce::String> stems;

    for (const auto& c : cases)
    {
        // savePreset returns false exactly when the cleaned name would be empty.
        const auto ok = m.savePreset (c.name);
        EXPECT_EQ (ok, c.fileStem.isNotEmpty()) << c.name;
        // The stem must not have been written relative to the working directory.
        EXPECT_FALSE (cwd.getChildFile ("./" + c.fileStem + ".tnpreset").exists()) << c.name;
        if (! ok)
            continue;

        // "~/x" cleans to the same "~x" as the first case, so that save replaces the file. The set
        // keeps the expected count right.
        stems.insert (c.fileStem);
        // Joined by hand, so the expectation does not share the path building under test.
        const juce::File expected (folder.getFullPathName() + "/" + c.fileStem + ".tnpreset");
        EXPECT_TRUE (expected.existsAsFile()) << c.name;
        // currentName is the cleaned stem, not the typed name.
        EXPECT_EQ (m.currentName, c.fileStem) << c.name;
        EXPECT_EQ (m.entries[(size_t) m.currentIndex].file, expected) << c.name;
        // The scan counts one file per distinct stem saved so far.
        EXPECT_EQ (PresetFile::findIn (folder).size(), (int) stems.size()) << c.name;
    }

    // Nothing was written anywhere else in the home folder.
    for (const auto& file : home.getFolder().findChildFiles (juce::File::findFiles, true))
        EXPECT_EQ (file.getParentDirectory(), folder) << file.getFullPathName();
}

// The checks below read as follows. Values past float range, such as inf, 1e999 and 1e300, as well
// as NaN and a PARAM without a value, all load as defaults. Text reads as 0. 1e30 and -5 are
// clamped to the range (12 and 20). Of the two highMid children, the first wins.
TEST_F (UserPresetFile, ValuesThatAreNotFiniteNumbersLoadAsDefaults)
{
    writeFile (presetFolder().getChildFile ("Hostile.tnpreset"),
               "<THARNOKESTATE>"
               "<PARAM id=\"drive\" value=\"nan\"/><PARAM id=\"mix\" value=\"inf\"/>"
               "<PARAM id=\"comp\" value=\"-inf\"/><PARAM id=\"low\" value=\"1e999\"/>"
               "<PARAM id=\"lowMid\" value=\"1e300\"/><PARAM id=\"gateThresh\" value=\"NaN\"/>"
               "<PARAM id=\"treble\" value=\"loud\"/><PARAM id=\"master\"/>"
               "<PARAM id=\"output\" value=\"1e30\"/><PARAM id=\"eqHpf\" value=\"-5\"/>"
               "<PARAM id=\"highMid\" value=\"7.5\"/><PARAM id=\"highMid\" value=\"2\"/>"
               "</THARNOKESTATE>");
    auto& m = manager();
    m.rescan();
    // Starting every parameter at 0.77 means a default that turns up afterwards was put there by
    // the load.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (0.77f);
    set ("inLock", 0.0f);
    set ("limitLock", 0.0f);

    m.loadPreset (indexOf ("Hostile"));

    for (auto* id : { "drive", "mix", "comp", "low", "lowMid", "gateThresh", "master" })
    {
        auto* p = processor->parameters.getParameter (id);
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << id;
    }
    EXPECT_EQ (get ("treble"), 0.0f);    // text that is no number reads as 0
    EXPECT_EQ (get ("output"), 12.0f);   // brought into the range
    EXPECT_EQ (get ("eqHpf"), 20.0f);
    EXPECT_EQ (get ("highMid"), 7.5f);   // the first child with an ID counts
    // No parameter may be left holding NaN or inf after the load.
    for (auto* p : processor->getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue())) << p->getName (32);
    EXPECT_FALSE (m.isModified());
}

TEST_F (UserPresetFile, ReaderListsByFileNameAndSkipsWhatItCannotRead)
{
    auto& m = manager();
    // After the rename, the list shows the file name, while the stored presetName stays "Original"
    // (checked by the test's assertions).
    ASSERT_TRUE (m.savePreset ("Original"));
    const auto folder = presetFolder();
    ASSERT_TRUE (folder.getChildFile ("Original.tnpreset").moveFileTo (folder.getChildFile ("Renamed.tnpreset")));

    // These files surround the two good ones. One has another root tag, one is not XML, one is
    // empty, one is a folder, one is a named pipe and one is larger than maxFileBytes. Only the
    // file with another root tag is listed.
    writeFile (folder.getChildFile ("Other Content.tnpreset"), "<?xml version=\"1.0\"?><somethingElse a=\"1\"/>");
    writeFile (folder.getChildFile ("Not Xml.tnpreset"), "just text");
    writeFile (folder.getChildFile ("Empty.tnpreset"), "");
    ASSERT_TRUE (folder.getChildFile ("Folder.tnpreset").createDirectory());
    // Opening a named pipe for reading would wait for a writer, so the scan returning at all shows
    // it passed over this entry.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("Pipe.tnpreset").getFullPathName().toRawUTF8(), 0600), 0);
    {
        juce::FileOutputStream big (folder.getChildFile ("Huge.tnpreset"));
        // Filling the attribute with maxFileBytes characters pushes the file past the limit once
        // the tags are added.
        big << "<THARNOKESTATE a=\"" << juce::String::repeatedString ("x", PresetFile::maxFileBytes) << "\"/>";
    }

    m.rescan();
    EXPECT_EQ (userNames(), (std::vector<juce::String> { "Other Content", "Renamed" }));
    EXPECT_EQ (m.entries[(size_t) indexOf ("Renamed")].state["presetName"].toString(), "Original");

    // A file of other content loads as all defaults.
    set ("drive", 9.0f);
    m.loadPreset (indexOf ("Other Content"));
    auto* drive = processor->parameters.getParameter ("drive");
    EXPECT_EQ (drive->getValue(), drive->getDefaultValue());
}

TEST_F (UserPresetFile, RootOnlyFileLoadsDefaultsAndClearsBothSlots)
{
    auto& m = manager();
    writeFile (presetFolder().getChildFile ("Bare.tnpreset"), emptyPreset);
    m.rescan();

    // Both slots point to paths that do not exist, so slot B shows "NOT FOUND: B" before the load.
    juce::ValueTree missing ("THARNOKESTATE");
    missing.setProperty ("irPath", "/nowhere/A.wav", nullptr);
    missing.setProperty ("irPathB", "/nowhere/B.wav", nullptr);
    processor->restoreImpulseResponses (missing);
    ASSERT_EQ (processor->getImpulseResponseLabel (1), "NOT FOUND: B");

    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (0.3f);
    // With inLock on, the load keeps inGain at 5. Bypass is kept as well, while every other
    // parameter goes from 0.3 to its default.
    set ("inLock", 1.0f);
    set ("inGain", 5.0f);
    set ("bypass", 1.0f);

    m.loadPreset (indexOf ("Bare"));

    for (auto* p : processor->getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        if (id == "bypass" || id == "inLock" || id == "limitLock" || id == "inGain")
            continue;
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << id;
    }
    EXPECT_EQ (get ("inGain"), 5.0f);
    EXPECT_EQ (get ("bypass"), 1.0f);
    // The root-only file clears both slots, including the one that showed NOT FOUND.
    EXPECT_EQ (processor->getImpulseResponseLabel (0), "NO IR LOADED");
    EXPECT_EQ (processor->getImpulseResponseLabel (1), "NO IR LOADED");
}

TEST_F (UserPresetFile, NonAsciiImpulseResponsePathIsWrittenAsReferencesAndReadsBack)
{
    const auto path = juce::String::fromUTF8 ("/nowhere/Kabinett \xc3\x9c \xe6\x97\xa5\xe6\x9c\xac.wav");
    juce::ValueTree state ("THARNOKESTATE");
    state.setProperty ("irPath", path, nullptr);
    // Slot 0 now points to a missing file whose path contains non-ASCII characters.
    processor->restoreImpulseResponses (state);

    auto& m = manager();
    ASSERT_TRUE (m.savePreset ("Unicode"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (presetFolder().getChildFile ("Unicode.tnpreset").loadFileAsData (bytes));
    // Every byte of the saved file is below 128.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        ASSERT_LT ((unsigned char) bytes[i], 128) << "byte " << i;
    // The non-ASCII characters are written as decimal character references.
    EXPECT_TRUE (bytes.toString().contains ("Kabinett &#220; &#26085;&#26412;.wav"));

    // The scan turns the references back into the original string.
    EXPECT_EQ (m.entries[(size_t) indexOf ("Unicode")].state["irPath"].toString(), path);

    // Loading entry 0 first means the second load has to set the slot again. The label then shows
    // the file name without its extension after "NOT FOUND: ".
    m.loadPreset (0);
    m.loadPreset (indexOf ("Unicode"));
    EXPECT_EQ (processor->getImpulseResponseLabel (0),
               juce::String::fromUTF8 ("NOT FOUND: Kabinett \xc3\x9c \xe6\x97\xa5\xe6\x9c\xac"));
}
