/*
 * Keeps the preset list, applies an entry to the processor's parameters, tells whether the sound
 * still matches the selected entry, and saves and deletes user presets. Factory entries come
 * first, built from the compiled bank; user entries follow, read from presetFolder and sorted by
 * natural name order. The selection is tracked by currentName, and rescan finds currentIndex again
 * by that name. listVersion goes up whenever the list or the selection changes. Loading and the
 * modified test both read target values through presetTarget, so a missing or unusable value means
 * the parameter's default.
 */
#include "presets/PresetManager.h"

#include "engine/ParameterLayout.h"
#include "engine/StateText.h"
#include "engine/TharnokeProcessor.h"
#include "presets/FactoryBank.h"
#include "presets/PresetFile.h"
#include "presets/Trash.h"

#include <algorithm>
#include <cmath>

namespace
{
// The child shape of the processor's state: PARAM children carrying id and value.
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier presetNameProperty ("presetName");

// Longest cleaned preset name, in characters; sanitisePresetName cuts names at this length.
constexpr int maxNameLength = 48;

// A load leaves a parameter alone within this distance; the modified test allows a little more, so that
// values which went through text and back still count as equal.
constexpr float loadTolerance = 1.0e-6f;
// A stored 0.50015 against a live 0.5 differs by 0.00015: a load rewrites it, but the modified
// test still treats the two as equal.
constexpr float modifiedTolerance = 2.0e-4f;

bool isLockedOut (const juce::String& id)
{
    // These parameters are never written by a load; bypass is also left out of the modified test,
    // while the two locks are still compared.
    return id == tn::ParamId::bypass || id == tn::ParamId::inLock || id == tn::ParamId::limitLock;
}

bool isSwitchOn (juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    const auto* raw = parameters.getRawParameterValue (id);
    // An id that does not exist counts as off.
    return raw != nullptr && raw->load() >= 0.5f;
}

/** The normalised value a preset tree asks of a parameter: its stored value brought into the range, or the
    default when the tree holds none. A stored value that is not a finite number counts as none. */
float presetTarget (const juce::RangedAudioParameter& parameter, const juce::ValueTree& state)
{
    const auto fallback = parameter.getDefaultValue();
    const auto child = state.getChildWithProperty (idProperty, parameter.getParameterID());

    if (! child.isValid() || ! child.hasProperty (valueProperty))
        return fallback;

    const auto stored = StateText::storedNumber (child.getProperty (valueProperty));
    if (! stored.has_value())
        return fallback;

    const auto value = (float) *stored;

    const auto& range = parameter.getNormalisableRange();
    // snapToLegalValue clamps into the range first, so on a 0..10 range a stored 25 becomes 10 and
    // then 1.0.
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (value));

    // A result that is not a number, as from a degenerate range, falls back to the default.
    return std::isfinite (normalised) ? juce::jlimit (0.0f, 1.0f, normalised) : fallback;
}
} // namespace

//==============================================================================
PresetManager::PresetManager (TharnokeProcessor& owner)
    : processor (owner)
{
    rescan();

    if (! entries.empty())
        currentName = entries.front().name;
}

void PresetManager::rescan()
{
    // The selection survives the rebuild by name; when that name is gone, currentIndex falls back
    // to 0 while currentName keeps the old name, and isModified then reports false.
    const auto keptName = currentName;
    entries.clear();

    const auto& bank = factoryPresets();
    for (size_t i = 0; i < bank.size(); ++i)
        entries.push_back ({ bank[i].name, true, juce::File(), makeFactoryState ((int) i), bank[i].category });

    std::vector<PresetEntry> userEntries;
    for (const auto& file : PresetFile::findIn (presetFolder()))
    {
        auto state = PresetFile::read (file);
        // Files that cannot be read or parsed are left out of the list without notice.
        if (state.isValid())
            userEntries.push_back ({ PresetFile::listedName (file), false, file, std::move (state), {} });
    }

    // Stable: names that compare equal keep one order, and file names the natural comparison might order
    // inconsistently cannot upset the sort.
    std::stable_sort (userEntries.begin(), userEntries.end(), presetNameLess);
    entries.insert (entries.end(), userEntries.begin(), userEntries.end());

    currentIndex = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].name == keptName)
        {
            currentIndex = (int) i;
            break;
        }
    }

    ++listVersion;
}

void PresetManager::loadPreset (int index)
{
    if (entries.empty())
        return;

    // Out-of-range indices are clamped: -3 loads entry 0.
    index = juce::jlimit (0, (int) entries.size() - 1, index);
    applyState (entries[(size_t) index].state);

    currentIndex = index;
    currentName = entries[(size_t) index].name;
    ++listVersion;
}

void PresetManager::applyState (const juce::ValueTree& state)
{
    auto& parameters = processor.parameters;

    // The loop runs over the processor's parameters rather than the tree's children, so unknown
    // children are ignored and a parameter the tree lacks is reset to its default.
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        const auto id = parameter->getParameterID();
        if (isLockedOut (id))
            continue;

        // The locks are read as each parameter is reached, from the live parameter state.
        if (id == tn::ParamId::inGain && isSwitchOn (parameters, tn::ParamId::inLock))
            continue;
        if (id == tn::ParamId::limitOn && isSwitchOn (parameters, tn::ParamId::limitLock))
            continue;

        const auto target = presetTarget (*parameter, state);

        // An unchanged parameter gets no gesture and no notification.
        if (std::abs (parameter->getValue() - target) > loadTolerance)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (target);
            parameter->endChangeGesture();
        }
    }

    // Impulse responses follow the parameters, taken from the same tree.
    processor.restoreImpulseResponses (state);
}

bool PresetManager::isModified() const
{
    const auto n = (int) entries.size();
    // A stale index, or a currentName that no entry at that index carries, counts as unmodified.
    if (currentIndex < 0 || currentIndex >= n || entries[(size_t) currentIndex].name != currentName)
        return false;

    const auto& state = entries[(size_t) currentIndex].state;

    for (auto* p : processor.getParameters())
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (p);
        if (parameter == nullptr || parameter->getParameterID() == tn::ParamId::bypass)
            continue;

        if (std::abs (parameter->getValue() - presetTarget (*parameter, state)) > modifiedTolerance)
            return true;
    }

    return false;
}

void PresetManager::previousPreset()
{
    const auto n = (int) entries.size();
    // Wraps around: from index 0 of 10 entries this loads entry 9.
    if (n > 0)
        loadPreset ((currentIndex + n - 1) % n);
}

void PresetManager::nextPreset()
{
    const auto n = (int) entries.size();
    if (n > 0)
        loadPreset ((currentIndex + 1) % n);
}

PresetManager::SaveResult PresetManager::trySavePreset (const juce::String& name)
{
    const auto cleaned = sanitisePresetName (name);
    if (cleaned.isEmpty())
        return SaveResult::emptyName;

    // Case-insensitive, so "init" cannot be saved when a factory entry is named "Init".
    for (const auto& entry : entries)
        if (entry.isFactory && entry.name.equalsIgnoreCase (cleaned))
            return SaveResult::reservedName;

    const auto folder = presetFolder();
    if (folder == juce::File())
        return SaveResult::noDocumentsFolder;

    if (! folder.isDirectory() && ! folder.createDirectory())
        return SaveResult::notWritten;

    // The name is outside input: its file must land directly in the folder under exactly this name.
    const auto file = PresetFile::locate (folder, cleaned);
    if (file == juce::File())
        return SaveResult::notWritten;

    auto state = processor.copyStateForSaving();
    state.setProperty (presetNameProperty, cleaned, nullptr);

    // An existing user file of the same name is replaced.
    if (! PresetFile::write (state, file))
        return SaveResult::notWritten;

    // Set before rescan so that rescan selects the entry just written.
    currentName = cleaned;
    rescan();
    return SaveResult::saved;
}

bool PresetManager::deletePreset (int index)
{
    if (index < 0 || index >= (int) entries.size() || entries[(size_t) index].isFactory)
        return false;

    // Deleting never destroys the file for good: when the trash cannot take it, it stays.
    if (! Trash::moveToTrash (entries[(size_t) index].file))
        return false;

    // Deleting the selected entry moves the selection to the first entry; front() exists because
    // index was valid.
    if (index == currentIndex)
        currentName = entries.front().name;

    rescan();
    return true;
}

void PresetManager::setCurrentName (const juce::String& name)
{
    if (name.isEmpty())
        return;

    // A name matching no entry is still kept; currentIndex then stays where it was.
    currentName = name;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].name == name)
        {
            currentIndex = (int) i;
            break;
        }
    }

    ++listVersion;
}

juce::ValueTree PresetManager::makeFactoryState (int index) const
{
    const auto& record = factoryPresets()[(size_t) index];
    // The same type as the processor's state, so factory and user entries share one shape.
    juce::ValueTree state (processor.parameters.state.getType());

    for (auto* p : processor.getParameters())
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (p);
        if (parameter == nullptr || parameter->getParameterID() == tn::ParamId::bypass)
            continue;

        const auto id = parameter->getParameterID();
        // Defaults are converted to real units because the bank stores values in the parameter's
        // own units. When a record names an id twice, the later setting wins.
        auto value = (double) parameter->convertFrom0to1 (parameter->getDefaultValue());

        for (const auto& setting : record.values)
            if (id == setting.paramID)
                value = setting.value;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, value, nullptr);
        state.appendChild (child, nullptr);
    }

    // Both path properties are always present, set to empty strings.
    state.setProperty ("irPath", "", nullptr);
    state.setProperty ("irPathB", "", nullptr);
    return state;
}

//==============================================================================
juce::File presetFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents == juce::File())
        return {};

    // Only the path is built here; trySavePreset creates the folder when it is missing.
    return documents.getChildFile ("KAVREN").getChildFile ("THARNOKE").getChildFile ("Presets");
}

juce::String sanitisePresetName (const juce::String& name)
{
    // Trimmed again after legalising, because dropping characters can leave spaces at the ends;
    // the result may be empty, which trySavePreset rejects.
    return juce::File::createLegalFileName (name.trim()).trim().substring (0, maxNameLength);
}

bool presetNameLess (const PresetEntry& a, const PresetEntry& b)
{
    // Natural order puts "Lead 2" before "Lead 10".
    return a.name.compareNatural (b.name) < 0;
}
