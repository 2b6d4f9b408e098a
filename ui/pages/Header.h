#pragma once

#include "ui/ArtButton.h"
#include "ui/PanelButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class TharnokeProcessor;
class PresetManager;

namespace tn::ui
{
/** The bar across the top: logo and title, the preset bar (previous, name with its menu, next, save) and the
    manual and global bypass buttons. Every preset operation goes through the processor's PresetManager; the
    header keeps no preset data of its own and polls the manager once per editor tick. */
class Header : public juce::Component
{
public:
    // Menu ids of the commands after the preset entries (an entry's id is its index + 1).
    static constexpr int saveAsId = 10001;
    static constexpr int deleteId = 10002;
    static constexpr int openFolderId = 10003;
    static constexpr int noUserPresetsId = -1;

    explicit Header (TharnokeProcessor& processor);
    ~Header() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void onPreviousPreset();
    void onNextPreset();
    void onBypassClicked();
    void onManualClicked();

    /** Rescans the list and opens the preset menu against the name. */
    void showPresetMenu();
    /** The menu as showPresetMenu opens it, from the list as it stands. */
    juce::PopupMenu buildPresetMenu() const;
    void onPresetMenuResult (int result);

    /** Asks for the new preset's name, proposing one (through openSaveDialog). */
    void savePresetAs();
    /** The dialog's answer: 1 saves under the typed name, anything else cancels; the dialog goes either way. */
    void onSaveDialogResult (int result);
    /** Saves the current sound under the typed name; a refusal is reported through showWarning with its cause. */
    bool saveTypedName (const juce::String& typed);

    /** Per-tick poll: repaints when the modified mark or the list changed. */
    void updatePresetState();

    /** The text on the preset button: the current name, with " *" once the sound differs from it. */
    juce::String presetButtonText() const;

    PanelButton previousButton { "<" };
    PanelButton nextButton { ">" };
    PanelButton saveButton { "SAVE" };
    ArtButton presetButton;
    ArtButton bypassButton;
    ArtButton manualButton;

    std::function<void()> onManual;

    /** Where a failed save is reported (title, message); shows an asynchronous warning box unless replaced. */
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

    /** Shows the save dialog for the proposed name; by default the modal window held in saveDialog, whose answer
        arrives in onSaveDialogResult. Replaceable, so that the save can be driven without a desktop window. */
    std::function<void (const juce::String& proposal)> openSaveDialog;

private:
    TharnokeProcessor& processor;
    juce::ParameterAttachment bypassAttachment;

public:
    /** "bypass" as last reported by its attachment; the editor dims the window while it is set. */
    bool bypassed = false;

private:
    juce::Image logo;
    int lastListVersion = -1;
    bool lastModified = false;

public:
    /** The open save dialog, null when none. */
    std::unique_ptr<juce::AlertWindow> saveDialog;

private:
    PresetManager& presets() const;
    void showSaveDialog (const juce::String& proposal);
    bool currentIsUser() const;

    void paintPresetButton (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered) const;
    void paintBypassButton (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered) const;
    static void paintManualButton (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace tn::ui
