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

    /** Opens the save dialog with a proposed name. */
    void savePresetAs();
    void onSaveDialogResult (int result);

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
    bool currentIsUser() const;

    void paintPresetButton (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered) const;
    void paintBypassButton (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered) const;
    static void paintManualButton (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace tn::ui
