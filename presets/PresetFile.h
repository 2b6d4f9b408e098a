#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The user preset files on disk: where a name's file lives, which files a folder holds, reading and writing one. */
class PresetFile
{
public:
    static constexpr const char* extension = ".tnpreset";

    /** Anything larger is not a preset (one is a few kilobytes) and is skipped unread. */
    static constexpr int maxFileBytes = 1 << 20;

    /** The file for a cleaned preset name directly inside folder, or the empty File when the name cannot be
        stored there under exactly that file name. */
    static juce::File locate (const juce::File& folder, const juce::String& cleanedName);

    /** The preset files directly inside folder (no sub-folders), in no particular order. */
    static juce::Array<juce::File> findIn (const juce::File& folder);

    /** The name a file is listed under: its name without folder and extension. */
    static juce::String listedName (const juce::File& file);

    /** The file's XML as a tree, or an invalid tree when the file cannot be read or parsed. */
    static juce::ValueTree read (const juce::File& file);

    /** Writes the tree as XML through a temporary file that then replaces file; false leaves file as it was. */
    static bool write (const juce::ValueTree& tree, const juce::File& file);
};
