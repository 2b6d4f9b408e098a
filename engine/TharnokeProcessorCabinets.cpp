#include "engine/TharnokeProcessor.h"

// Impulse-response operations shared by the state restore, the preset manager and the cabinet panel.

juce::String TharnokeProcessor::getImpulseResponsePathForSaving (int slot) const
{
    return missingIrPath[clampSlot (slot)];
}

void TharnokeProcessor::restoreImpulseResponses (const juce::ValueTree& tree)
{
    const juce::Identifier ids[2] = { "irPath", "irPathB" };
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto path = tree.getProperty (ids[slot]).toString();
        missingIrPath[slot].clear();
        if (path.isEmpty())
            continue;

        const juce::File file (path);
        if (! file.existsAsFile())
            missingIrPath[slot] = path;
    }
    syncCabinetSettings();
}

juce::String TharnokeProcessor::getImpulseResponseLabel (int slot) const
{
    slot = clampSlot (slot);
    if (missingIrPath[slot].isNotEmpty())
        return "NOT FOUND: " + juce::File (missingIrPath[slot]).getFileNameWithoutExtension();
    return "NO IR LOADED";
}

bool TharnokeProcessor::loadImpulseResponse (int, const juce::File&)
{
    return false;
}

void TharnokeProcessor::clearImpulseResponse (int slot)
{
    slot = clampSlot (slot);
    missingIrPath[slot].clear();
    if (auto* p = parameters.getParameter (slot == 0 ? "cabMode" : "cabMode2"))
        p->setValueNotifyingHost (0.0f);
    syncCabinetSettings();
}

void TharnokeProcessor::syncCabinetSettings()
{
}
