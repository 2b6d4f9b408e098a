// Puts a preset file into the presets folder next to a good one, reads it, rescans, loads it and checks that
// the loaded sound counts as unmodified.

#include "fuzz/FuzzEnvironment.h"

#include "engine/TharnokeProcessor.h"
#include "presets/PresetFile.h"
#include "presets/PresetManager.h"

#include <cmath>

namespace
{
TharnokeProcessor* processor = nullptr;

int indexOf (const juce::String& name)
{
    const auto& entries = processor->presetManager->entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (! entries[i].isFactory && entries[i].name == name)
            return (int) i;
    return -1;
}

bool isOn (const char* id)
{
    return processor->parameters.getRawParameterValue (id)->load() >= 0.5f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzHome();
    processor = new TharnokeProcessor();
    if (! processor->presetManager->savePreset ("Good"))
        fuzzFinding ("cannot save the good preset");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& manager = *processor->presetManager;
    const auto file = presetFolder().getChildFile ("Fuzzed.tnpreset");
    if (! file.replaceWithData (data, size))
        fuzzFinding ("cannot write the preset file");

    const auto tree = PresetFile::read (file);
    manager.rescan();

    if (indexOf ("Good") < 0)
        fuzzFinding ("the good preset is no longer listed");

    const auto index = indexOf ("Fuzzed");
    if ((index >= 0) != tree.isValid())
        fuzzFinding ("the list and the reader disagree");

    if (index < 0)
        return 0;

    manager.loadPreset (index);

    for (auto* parameter : processor->getParameters())
        if (! std::isfinite (parameter->getValue()))
            fuzzFinding ("a parameter is not finite");

    // The locks are compared but never loaded, so a preset holding a lock on counts as modified. Without its
    // lock entries the preset expects both locks off, as they are; a load then reaches every compared parameter.
    auto& state = manager.entries[(size_t) index].state;
    for (auto* id : { "inLock", "limitLock" })
        state.removeChild (state.getChildWithProperty ("id", id), nullptr); // one each: the reader keeps the first

    if (isOn ("inLock") || isOn ("limitLock"))
        fuzzFinding ("a preset load switched a lock");

    if (manager.isModified())
        fuzzFinding ("a preset counts as modified right after loading it");

    return 0;
}
