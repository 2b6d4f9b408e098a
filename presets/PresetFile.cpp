#include "presets/PresetFile.h"

#include "engine/RegularFile.h"
#include "engine/StateText.h"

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
    juce::MemoryBlock data;
    if (! RegularFile::readWhole (file, data, (size_t) maxFileBytes))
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
