#include "ui/pages/PresetSaveDialog.h"

#include "presets/PresetManager.h"

namespace tn::ui::detail
{
juce::String proposedPresetName (const PresetManager& presets)
{
    const auto index = presets.currentIndex;
    const bool isUser = index >= 0 && index < (int) presets.entries.size() && ! presets.entries[(size_t) index].isFactory;
    return isUser ? presets.currentName : presets.currentName + " (my)";
}

std::unique_ptr<juce::AlertWindow> makeSaveDialog (const juce::String& proposal, juce::Component* associated)
{
    auto dialog = std::make_unique<juce::AlertWindow> ("Save preset", "Name for the new preset:",
                                                       juce::MessageBoxIconType::NoIcon, associated);
    dialog->addTextEditor ("name", proposal, {}, false);
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The dialog hands its focus to the first child in focus order, and the alert window puts its buttons first:
    // the focus would land on Save, typed keys would go nowhere and Return would save under the proposal. The
    // field goes first instead; it selects its text when focused, so typing replaces the proposal, and the keys
    // it leaves alone (Return, Escape) still reach the buttons' shortcuts.
    for (auto* child : dialog->getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->setExplicitFocusOrder (2);
    dialog->getTextEditor ("name")->setExplicitFocusOrder (1);
    return dialog;
}

juce::String saveFailureMessage (PresetManager::SaveResult result, const juce::String& typed)
{
    const auto opening = "Could not save " + typed.quoted() + ". ";
    using Result = PresetManager::SaveResult;

    switch (result)
    {
        case Result::emptyName:
            return opening + "The name is empty once blanks and characters a file name cannot hold are left out.";
        case Result::reservedName:
            return opening + "Factory names are reserved.";
        case Result::noDocumentsFolder:
            return opening + "There is no documents folder to keep the presets in.";
        case Result::notWritten:
        case Result::saved:
            break;
    }
    return opening + "The preset could not be written to the folder " + presetFolder().getFullPathName().quoted() + ".";
}
} // namespace tn::ui::detail
