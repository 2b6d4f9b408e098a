#include "engine/RegularFile.h"

#include <sys/stat.h>

bool RegularFile::isRegular (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool RegularFile::read (const juce::File& file, juce::MemoryBlock& data, size_t maxBytes)
{
    if (! isRegular (file))
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    data.reset();
    return in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1) <= maxBytes;
}
