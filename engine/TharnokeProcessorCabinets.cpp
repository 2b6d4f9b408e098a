/*
 * Keeps the two cabinet slots' impulse responses in step with what is saved, covering loading,
 * clearing, restoring from a saved tree and labelling. missingIrPath remembers a path that could
 * not be loaded, so it is written back on saving and shown as not found. A successful load, a
 * clear and a restore all end with syncCabinetSettings, which pushes each slot's parameters and IR
 * mode to its engine.
 */
#include "engine/TharnokeProcessor.h"

// Impulse-response operations shared by the state restore, the preset manager and the cabinet panel.

namespace
{
const juce::Identifier irPathIds[2] = { "irPath", "irPathB" };
const char* modeIds[2] = { "cabMode", "cabMode2" };
} // namespace

juce::String TharnokeProcessor::getImpulseResponsePathForSaving (int slot) const
{
    slot = clampSlot (slot);
    // A loaded file's path wins; otherwise this returns the remembered missing path, which is
    // empty when there is none.
    if (cabinets[slot].hasLoadedImpulseResponse())
        return cabinets[slot].getImpulseResponseFile().getFullPathName();
    return missingIrPath[slot];
}

void TharnokeProcessor::restoreImpulseResponses (const juce::ValueTree& tree)
{
    for (int slot = 0; slot < 2; ++slot)
    {
        auto& engine = cabinets[slot];
        const auto path = tree.getProperty (irPathIds[slot]).toString();
        // Cleared first, so a slot that now loads, or now has no path, drops an earlier missing
        // path.
        missingIrPath[slot].clear();

        if (path.isEmpty())
        {
            engine.clearImpulseResponse();
            continue;
        }

        if (engine.hasLoadedImpulseResponse() && engine.getImpulseResponseFile().getFullPathName() == path)
            continue;

        // Only absolute paths name a file: a relative text or a leading "~" would resolve against
        // whatever the current folder or home happens to be.
        const bool usable = juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
        // On any failure the path is only remembered; the engine is not cleared here.
        if (! usable || ! juce::File (path).existsAsFile() || ! engine.loadImpulseResponse (juce::File (path)))
            missingIrPath[slot] = path;
    }
    syncCabinetSettings();
}

juce::String TharnokeProcessor::getImpulseResponseLabel (int slot) const
{
    slot = clampSlot (slot);
    if (missingIrPath[slot].isNotEmpty())
    {
        // The text after the last separator, up to its last dot.
        auto name = missingIrPath[slot].fromLastOccurrenceOf ("/", false, false);
        // For example, /irs/room.v2.wav gives NOT FOUND: room.v2.
        if (name.containsChar ('.'))
            name = name.upToLastOccurrenceOf (".", false, false);
        return "NOT FOUND: " + name;
    }
    if (! cabinets[slot].hasLoadedImpulseResponse())
        return "NO IR LOADED";
    return cabinets[slot].getImpulseResponseName();
}

bool TharnokeProcessor::loadImpulseResponse (int slot, const juce::File& file)
{
    slot = clampSlot (slot);
    if (! cabinets[slot].loadImpulseResponse (file))
        return false;

    missingIrPath[slot].clear();
    // Loading switches the slot's mode parameter on through the host, so automation and the
    // interface see the change; clearing sets it to 0.
    if (auto* p = parameters.getParameter (modeIds[slot]))
        p->setValueNotifyingHost (1.0f);
    syncCabinetSettings();
    return true;
}

void TharnokeProcessor::clearImpulseResponse (int slot)
{
    slot = clampSlot (slot);
    cabinets[slot].clearImpulseResponse();
    missingIrPath[slot].clear();
    if (auto* p = parameters.getParameter (modeIds[slot]))
        p->setValueNotifyingHost (0.0f);
    syncCabinetSettings();
}

void TharnokeProcessor::syncCabinetSettings()
{
    for (int slot = 0; slot < 2; ++slot)
    {
        cabinets[slot].setSettings (getCabinetSettings (slot));
        cabinets[slot].setIrMode (isOn (raw.slots[(size_t) slot].mode));
    }
}
