/*
 * Saves and restores the plugin state as a value tree stored as XML in binary. copyStateForSaving
 * stamps the parameter state with a version and both impulse-response paths, and
 * getStateInformation adds the preset name and any positive UI width. setStateInformation replaces
 * the parameters before restoring impulse responses, preset name and width from the same tree.
 */
#include "engine/TharnokeProcessor.h"

#include "engine/StateText.h"

#include "presets/PresetManager.h"

namespace
{
const juce::Identifier versionId ("version");
const juce::Identifier irPathIds[2] = { "irPath", "irPathB" };
const juce::Identifier presetId ("preset");
const juce::Identifier uiWidthId ("uiWidth");

/** A tree of the parameter state's own type with another tree's content, so a root tag that differs
    only in letter case still becomes a proper state tree. */
juce::ValueTree retyped (const juce::ValueTree& source, const juce::Identifier& type)
{
    if (source.getType() == type)
        return source;

    juce::ValueTree result (type);
    result.copyPropertiesAndChildrenFrom (source, nullptr);
    return result;
}
} // namespace

juce::ValueTree TharnokeProcessor::copyStateForSaving()
{
    auto tree = parameters.copyState();
    tree.setProperty (versionId, "1.0.0", nullptr);
    for (int slot = 0; slot < 2; ++slot)
        tree.setProperty (irPathIds[slot], getImpulseResponsePathForSaving (slot), nullptr);
    return tree;
}

void TharnokeProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto tree = copyStateForSaving();
    tree.setProperty (presetId, presetManager->getCurrentName(), nullptr);
    if (uiWidth > 0)
        tree.setProperty (uiWidthId, uiWidth, nullptr);

    // Cleared first, so if createXml yields nothing the host gets an empty block.
    destination.reset();
    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destination);
}

void TharnokeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto type = parameters.state.getType();
    const auto restored = StateText::fromBinary (data, sizeInBytes);
    // Invalid data, or a root tag that differs by more than letter case, leaves the current state
    // untouched.
    if (! restored.isValid() || ! restored.getType().toString().equalsIgnoreCase (type.toString()))
        return;

    const auto tree = retyped (restored, type);

    parameters.replaceState (tree);
    restoreImpulseResponses (tree);

    const auto preset = tree.getProperty (presetId).toString();
    // An empty stored name keeps the current preset name.
    if (preset.isNotEmpty())
        presetManager->setCurrentName (preset);

    if (tree.hasProperty (uiWidthId))
        uiWidth = StateText::storedInteger (tree.getProperty (uiWidthId));
}
