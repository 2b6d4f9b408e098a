#pragma once

#include <juce_core/juce_core.h>

class TharnokeProcessor;

/** The sounds the live host can play. Each returns an empty string, or what went wrong. */
namespace LiveSound
{
/** Restores a state file as the app saves it. */
juce::String applyStateFile (TharnokeProcessor& processor, const juce::File& file);

/** Loads a factory or user preset by its name (case ignored). */
juce::String applyPreset (TharnokeProcessor& processor, const juce::String& name);

/** Every unit on, with a two-second stereo response written into folder and loaded into both cabinet slots. */
juce::String applyWorstCase (TharnokeProcessor& processor, const juce::File& folder);
} // namespace LiveSound
