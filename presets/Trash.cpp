/*
 * Moves a file into a desktop trash laid out as files/ plus info/. It creates any missing folders,
 * builds the .trashinfo text (percent-encoded original path and local deletion time), then
 * searches for a free name. For each candidate it checks files/ with lstat, claims the name by
 * creating the info record exclusively, and only then moves the file. If the move fails, the
 * record is deleted again and the file stays where it was.
 */
#include "presets/Trash.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Creates a missing folder (its parents as usual, the folder itself private to the user). */
bool ensureFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    // createDirectory makes the parents with ordinary permissions; only the last folder gets mode
    // 0700 below.
    if (! folder.getParentDirectory().createDirectory())
        return false;

    // A failed mkdir still counts as success when the folder exists afterwards, for example when
    // another process made it in between.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

/** True when anything, a dangling link included, occupies the path. */
bool isTaken (const juce::File& file)
{
    struct stat info;
    // lstat does not follow links, so a symlink whose target is gone still counts as taken and is
    // never overwritten.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

/** The Path= value: the absolute path with every byte but unreserved characters and '/' percent-encoded. */
juce::String encodePath (const juce::String& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;

    // Works byte by byte on the UTF-8 form, so one non-ASCII character becomes several triples: a
    // space gives "%20", and "é" (bytes C3 A9) gives "%C3%A9".
    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (keep)
        {
            out += (char) c;
        }
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }

    return juce::String (out);
}

enum class InfoResult
{
    written,
    nameTaken,
    failed
};

/** Creates the .trashinfo exclusively, which also reserves the name in files/. */
InfoResult writeInfo (const juce::File& infoFile, const juce::String& content)
{
    // O_EXCL makes creation fail with EEXIST when the record already exists, so two deletions
    // cannot claim the same name.
    const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return errno == EEXIST ? InfoResult::nameTaken : InfoResult::failed;

    const auto* bytes = content.toRawUTF8();
    const auto size = (ssize_t) content.getNumBytesAsUTF8();
    const bool ok = ::write (fd, bytes, (size_t) size) == size;

    // A short write or a failed close both count as failure; the partial record is removed so it
    // does not go on holding the name.
    if (::close (fd) != 0 || ! ok)
    {
        infoFile.deleteFile();
        return InfoResult::failed;
    }

    return InfoResult::written;
}
} // namespace

juce::File Trash::getHomeTrash()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    // Only an absolute value is used; an empty or relative XDG_DATA_HOME falls back to the home
    // path.
    if (dataHome.startsWithChar ('/'))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

bool Trash::moveToTrash (const juce::File& file)
{
    return moveToTrash (file, getHomeTrash());
}

bool Trash::moveToTrash (const juce::File& file, const juce::File& trashFolder)
{
    // With nothing at the path there is nothing to move, so the call reports success.
    if (! isTaken (file))
        return true;

    const auto filesFolder = trashFolder.getChildFile ("files");
    const auto infoFolder = trashFolder.getChildFile ("info");

    if (! ensureFolder (trashFolder) || ! ensureFolder (filesFolder) || ! ensureFolder (infoFolder))
        return false;

    const auto info = juce::String ("[Trash Info]\n")
                      + "Path=" + encodePath (file.getFullPathName()) + "\n"
                      + "DeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int attempt = 1; attempt <= 1000; ++attempt)
    {
        // The first try keeps the original name; after that the number goes before the extension,
        // e.g. "Lead.preset", then "Lead.2.preset", "Lead.3.preset", up to attempt 1000.
        const auto name = attempt == 1 ? file.getFileName() : stem + "." + juce::String (attempt) + extension;
        // The "./" prefix keeps the name resolved inside filesFolder whatever character it starts
        // with.
        const auto target = filesFolder.getChildFile ("./" + name);
        const auto infoFile = infoFolder.getChildFile ("./" + name + ".trashinfo");

        if (isTaken (target))
            continue;

        const auto result = writeInfo (infoFile, info);
        // A record already exists for this name, so the next number is tried.
        if (result == InfoResult::nameTaken)
            continue;
        if (result == InfoResult::failed)
            return false;

        if (file.moveFileTo (target))
            return true;

        // The move failed, so the record just written is removed to leave no info entry without a
        // file.
        infoFile.deleteFile();
        return false;
    }

    // All 1000 names were taken; the file is left in place.
    return false;
}
