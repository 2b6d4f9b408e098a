#pragma once

#include "presets/PresetEntry.h"

#include <vector>

class TharnokeProcessor;

/** The preset list (factory presets, then the user's files) and every preset operation: load with the input-gain
    and limiter locks respected, the modified test, stepping, save and delete. Message thread only; the header
    and the editor's timer read the public members directly. */
class PresetManager
{
public:
    explicit PresetManager (TharnokeProcessor& owner);

    /** Rebuilds the list from the factory bank and the presets folder and re-finds the current entry. */
    void rescan();

    /** Applies entry index (clamped into the list) and makes it current. */
    void loadPreset (int index);

    /** Sets the parameters and the cabinet slots from a preset tree; bypass and the locks are never touched. */
    void applyState (const juce::ValueTree& state);

    /** True when the current sound differs from the current entry (bypass is not compared). */
    bool isModified() const;

    void previousPreset();
    void nextPreset();

    /** Why a save did or did not happen. */
    enum class SaveResult
    {
        saved,
        emptyName,         // nothing is left of the name once it is cleaned
        reservedName,      // a factory preset has that name (in any case)
        noDocumentsFolder, // there is nowhere to keep presets
        notWritten         // the folder or the file could not be written
    };

    /** Writes the current sound as a user preset under the cleaned name and makes it current. */
    SaveResult trySavePreset (const juce::String& name);
    bool savePreset (const juce::String& name) { return trySavePreset (name) == SaveResult::saved; }

    /** Moves a user preset's file to the trash; false for factory entries, bad indices and failures. */
    bool deletePreset (int index);

    /** Makes the named preset current without loading anything; an empty name changes nothing. */
    void setCurrentName (const juce::String& name);

    juce::String getCurrentName() const { return currentName; }

    /** The complete state tree of factory record index: every parameter but "bypass", empty IR paths. */
    juce::ValueTree makeFactoryState (int index) const;

    TharnokeProcessor& processor;
    std::vector<PresetEntry> entries;
    int currentIndex = 0;
    juce::String currentName;

    /** Grows on every list or current-preset change; readers repaint when it differs from what they saw. */
    int listVersion = 0;
};

/** The folder of the user presets: Documents/KAVREN/THARNOKE/Presets. Not created here. */
juce::File presetFolder();

/** Trimmed, made a legal file name, trimmed again and cut to 48 characters. */
juce::String sanitisePresetName (const juce::String& name);

/** The order of the user entries: natural, ignoring case. */
bool presetNameLess (const PresetEntry& a, const PresetEntry& b);
