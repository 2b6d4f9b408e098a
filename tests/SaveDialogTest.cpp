#include "presets/PresetManager.h"
#include "ui/pages/Header.h"

#include "PresetFixture.h"
#include "UiTestSupport.h"

#include <map>
#include <vector>

namespace
{
/** The header in a window of its own, as in the editor, opening the real save dialog on the desktop. */
class SaveDialogTest : public PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        header = std::make_unique<tn::ui::Header> (*processor);
        header->setSize (1600, 64);
        header->showWarning = [this] (const juce::String&, const juce::String& message) { warnings.add (message); };
        ui_test::ignoreXErrors();
        header->addToDesktop (0);
        header->setVisible (true);
    }

    void TearDown() override
    {
        header.reset();
        PresetFixture::TearDown();
    }

    /** Clicks SAVE through the header's window; the dialog once it holds the keyboard focus, else null. */
    juce::AlertWindow* openDialog()
    {
        ui_test::clickThroughWindow (header->saveButton);
        const auto focused = ui_test::runMessagesUntil (
            [this]
            {
                const auto* focus = juce::Component::getCurrentlyFocusedComponent();
                return header->saveDialog != nullptr && header->saveDialog->isParentOf (focus);
            });
        return focused ? header->saveDialog.get() : nullptr;
    }

    /** Every file of the presets folder with its bytes. */
    static std::map<juce::String, juce::MemoryBlock> folderContents()
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& file : presetFolder().findChildFiles (juce::File::findFiles, false))
            file.loadFileAsData (files[file.getFileName()]);
        return files;
    }

    ui_test::ThemeResources theme;
    std::unique_ptr<tn::ui::Header> header;
    juce::StringArray warnings;
};
} // namespace

// The player types a new name over the proposal, key by key into the dialog's window: Return saves under that
// name and leaves every preset already on disk as it was (a loaded user preset is proposed by its own name, so
// a lost keystroke would overwrite it); Escape writes nothing.
TEST_F (SaveDialogTest, TypedNameReplacesTheProposalReturnSavesEscapeCancels)
{
    struct Case
    {
        const char* loaded;
        int lastKey;
        const char* proposal;
    };
    const Case cases[] = {
        { "Init (my)", juce::KeyPress::returnKey, "Init (my)" },
        { "Init", juce::KeyPress::returnKey, "Init (my)" },
        { "Init (my)", juce::KeyPress::escapeKey, "Init (my)" },
        { "Init", juce::KeyPress::escapeKey, "Init (my)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.loaded) + (c.lastKey == juce::KeyPress::returnKey ? ", Return" : ", Escape"));
        presetFolder().deleteRecursively();
        manager().rescan();
        manager().loadPreset (0);
        if (juce::String (c.loaded) != "Init")
            ASSERT_TRUE (manager().savePreset (c.loaded));
        set ("drive", get ("drive") + 10.0f); // a sound of its own, so an overwrite would show in the bytes

        const auto before = folderContents();
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr) << "the dialog never took the keyboard focus";
        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (field->hasKeyboardFocus (false));
        EXPECT_EQ (field->getText(), juce::String (c.proposal));
        EXPECT_EQ (field->getHighlightedText(), juce::String (c.proposal));

        ui_test::typeInto (*dialog->getPeer(), "Second Tone");
        EXPECT_EQ (field->getText(), "Second Tone");
        dialog->getPeer()->handleKeyPress (juce::KeyPress (c.lastKey));
        ASSERT_TRUE (ui_test::runMessagesUntil ([this] { return header->saveDialog == nullptr; }));

        const bool saves = c.lastKey == juce::KeyPress::returnKey;
        const auto after = folderContents();
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE (after.count (name) == 1 && after.at (name) == bytes) << name << " was rewritten or removed";
        std::vector<juce::String> added;
        for (const auto& entry : after)
            if (before.count (entry.first) == 0)
                added.push_back (entry.first);
        EXPECT_EQ (added, saves ? std::vector<juce::String> { "Second Tone.tnpreset" } : std::vector<juce::String> {});
        EXPECT_EQ (manager().currentName, saves ? "Second Tone" : juce::String (c.loaded));
        EXPECT_EQ (manager().isModified(), ! saves);
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    }
}
