#include "presets/PresetFile.h"

#include "engine/StateText.h"

#include <sys/stat.h>

namespace
{
/** Only plain files are read: a FIFO or a device named like a preset would block or never end. */
bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

juce::File PresetFile::locate (const juce::File& folder, const juce::String& cleanedName)
{
    if (folder == juce::File() || cleanedName.isEmpty())
        return {};

    const auto fileName = cleanedName + extension;

    // The "./" stops getChildFile from reading a leading "~" as a home folder; the checks below catch any
    // other way a name could end up elsewhere or under another file name.
    const auto file = folder.getChildFile ("./" + fileName);

    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};

    return file;
}

juce::Array<juce::File> PresetFile::findIn (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    return folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension);
}

juce::String PresetFile::listedName (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

juce::ValueTree PresetFile::read (const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, maxFileBytes + 1) > (size_t) maxFileBytes)
        return {};

    // Decoded with a checked conversion (a byte-order mark, or else UTF-8, or else Windows-1252), then parsed from
    // the text alone, so the document cannot pull other files in through external entities.
    return StateText::fromText (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
}

bool PresetFile::write (const juce::ValueTree& tree, const juce::File& file)
{
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;

    return xml->writeTo (file);
}
