#pragma once

#include <juce_core/juce_core.h>

/** The desktop trash of the freedesktop.org layout: a deleted file goes to files/ and a .trashinfo record in
    info/ says where it came from and when, so the user can restore it from the file manager. */
class Trash
{
public:
    /** $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when XDG_DATA_HOME is unset or not an absolute path. */
    static juce::File getHomeTrash();

    /** Moves file into the home trash. A file that no longer exists counts as moved. On false the file is left
        where it was; it is never deleted outright. */
    static bool moveToTrash (const juce::File& file);

    /** The same, into the given trash folder (created with its files/ and info/ when missing). */
    static bool moveToTrash (const juce::File& file, const juce::File& trashFolder);
};
