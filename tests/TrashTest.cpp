/*
 * Checks the home trash folder: where it lives, what moving a file there leaves on disk, and how
 * failures are handled. Trash::getHomeTrash resolves to .local/share/Trash under the temporary
 * home, or to Trash under XDG_DATA_HOME when that variable holds an absolute path.
 * Trash::moveToTrash puts the file under files/ and writes a three-line record under info/. When
 * two files share a name, both are kept. A file that does not exist counts as moved. A failed move
 * leaves the original in place and takes back any info record it wrote.
 */
#include "tests/TemporaryHome.h"

#include "presets/Trash.h"

#include <gtest/gtest.h>

namespace
{
// Drops empty lines, so a trailing newline does not add to the expected count of three.
juce::StringArray infoLines (const juce::File& infoFile)
{
    juce::StringArray lines;
    lines.addLines (infoFile.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

TEST (Trash, MovesTheFileAndRecordsWhereItCameFrom)
{
    TemporaryHome home;
    const auto trash = home.getFolder().getChildFile (".local/share/Trash");
    ASSERT_EQ (Trash::getHomeTrash(), trash);

    const auto folder = home.getFolder().getChildFile ("Documents");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (juce::String::fromUTF8 ("My Tone \xc3\xa9.tnpreset"));
    ASSERT_TRUE (file.replaceWithText ("first"));

    // The deletion date has whole-second resolution, so two seconds of slack on each side cover
    // the truncation and the time the move takes.
    const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2);
    ASSERT_TRUE (Trash::moveToTrash (file));
    EXPECT_FALSE (file.exists());

    const auto moved = trash.getChildFile ("files").getChildFile (file.getFileName());
    EXPECT_EQ (moved.loadFileAsString(), "first");

    const auto lines = infoLines (trash.getChildFile ("info").getChildFile (file.getFileName() + ".trashinfo"));
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "[Trash Info]");
    // Spaces and non-ASCII bytes in the name are percent-encoded in the Path line, while the
    // folder part is written as is.
    EXPECT_EQ (lines[1], "Path=" + folder.getFullPathName() + "/My%20Tone%20%C3%A9.tnpreset");
    ASSERT_TRUE (lines[2].startsWith ("DeletionDate="));
    const auto date = lines[2].fromFirstOccurrenceOf ("=", false, false);
    ASSERT_EQ (date.length(), 19) << date;
    // Field offsets 0, 5, 8, 11, 14 and 17 fit the 19-character form YYYY-MM-DDThh:mm:ss. The
    // month is reduced by one because juce::Time months count from zero.
    const auto parsed = juce::Time (date.substring (0, 4).getIntValue(), date.substring (5, 7).getIntValue() - 1,
                                    date.substring (8, 10).getIntValue(), date.substring (11, 13).getIntValue(),
                                    date.substring (14, 16).getIntValue(), date.substring (17, 19).getIntValue());
    EXPECT_GE (parsed, before);
    EXPECT_LE (parsed, juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2));

    // A second file of the same name takes another name; the first stays as it was.
    ASSERT_TRUE (file.replaceWithText ("second"));
    // The same name now clashes with the first trashed file. The test only asks for two distinct
    // entries, each with its own record.
    ASSERT_TRUE (Trash::moveToTrash (file));
    EXPECT_EQ (moved.loadFileAsString(), "first");
    const auto files = trash.getChildFile ("files").findChildFiles (juce::File::findFiles, false);
    const auto infos = trash.getChildFile ("info").findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (files.size(), 2);
    ASSERT_EQ (infos.size(), 2);
    // Every entry in files/ must have a record named after it plus ".trashinfo".
    for (const auto& f : files)
        EXPECT_TRUE (trash.getChildFile ("info").getChildFile (f.getFileName() + ".trashinfo").existsAsFile());
}

TEST (Trash, FollowsXdgDataHomeOnlyWhenItIsAnAbsolutePath)
{
    TemporaryHome home;
    const auto data = home.getFolder().getChildFile ("data");

    ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (Trash::getHomeTrash(), data.getChildFile ("Trash"));

    const auto file = home.getFolder().getChildFile ("x.tnpreset");
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_TRUE (Trash::moveToTrash (file));
    EXPECT_TRUE (data.getChildFile ("Trash/files/x.tnpreset").existsAsFile());

    ::setenv ("XDG_DATA_HOME", "relative/data", 1);
    // A relative XDG_DATA_HOME is ignored, and the trash falls back to the default under the home
    // folder.
    EXPECT_EQ (Trash::getHomeTrash(), home.getFolder().getChildFile (".local/share/Trash"));
}

TEST (Trash, MissingFileCountsAsMovedAndAFailedMoveLeavesTheFile)
{
    TemporaryHome home;
    // Nothing is moved here, yet the call still reports success.
    EXPECT_TRUE (Trash::moveToTrash (home.getFolder().getChildFile ("never there")));

    const auto blocker = home.getFolder().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    const auto file = home.getFolder().getChildFile ("keep.tnpreset");
    ASSERT_TRUE (file.replaceWithText ("keep"));

    // The second argument picks the trash folder. Its parent is a plain file, so the folders
    // cannot be made and the move fails.
    EXPECT_FALSE (Trash::moveToTrash (file, blocker.getChildFile ("Trash")));
    EXPECT_EQ (file.loadFileAsString(), "keep");

    // A trash whose files/ cannot hold the file: the info record is taken back.
    const auto trash = home.getFolder().getChildFile ("Trash");
    ASSERT_TRUE (trash.getChildFile ("info").createDirectory());
    ASSERT_TRUE (trash.getChildFile ("files").replaceWithText ("a plain file"));
    EXPECT_FALSE (Trash::moveToTrash (file, trash));
    EXPECT_EQ (file.loadFileAsString(), "keep");
    // The record was written before the failed move and must be gone afterwards.
    EXPECT_EQ (trash.getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), 0);
}
