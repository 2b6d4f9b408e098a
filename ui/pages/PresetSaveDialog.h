#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>


namespace tn::ui::detail
{
/** The name the save dialog proposes: a user preset's own name (saving overwrites it), or a factory preset's
    name followed by " (my)". */
juce::String proposedPresetName (const PresetManager& presets);

/** The dialog asking for the new preset's name, with a text editor "name", "Save" (1, Return) and
    "Cancel" (0, Escape). The field comes first in focus order, so a dialog taking the focus puts it there with
    the proposal selected. */
std::unique_ptr<juce::AlertWindow> makeSaveDialog (const juce::String& proposal, juce::Component* associated);

/** The warning's message for a refused save: it opens with Could not save "<typed>". and then names the
    cause the preset manager gave. */
juce::String saveFailureMessage (PresetManager::SaveResult result, const juce::String& typed);
} // namespace tn::ui::detail
