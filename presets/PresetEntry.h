#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** One entry of the preset list: a factory preset or a user preset file. */
struct PresetEntry
{
    /** The name shown to the user: the factory name, or the user file's name without folder and extension. */
    juce::String name;

    /** Factory entries are never deleted and their names cannot be saved over. */
    bool isFactory = false;

    /** The user preset file; empty for factory entries. */
    juce::File file;

    /** The preset's content shaped like the processor's state tree: "PARAM" children plus "irPath" / "irPathB".
        Always a tree of its own, never the live parameter tree. */
    juce::ValueTree state;

    /** The factory bank this entry belongs to; empty for "Init" and for user entries. */
    juce::String category;
};
