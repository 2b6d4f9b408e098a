/*
 * Tests the header bar over the preset fixture: its layout at 1600 × 64 and at double scale, the
 * preset menu built from the manager's entries, stepping, the modified mark, the bypass and manual
 * buttons, and saving and deleting user presets. SetUp swaps the header's warning and save-dialog
 * callbacks for recorders, so a test reads what would have been shown from warnings and proposals.
 * A save then takes two calls: a SAVE click that records the proposed name, and saveTypedName with
 * what the user typed. Menu item IDs are the entry index plus one, which leaves 0 for a dismissed
 * menu.
 */
#include "presets/PresetManager.h"
#include "ui/Theme.h"
#include "ui/pages/Header.h"
#include "ui/pages/PresetSaveDialog.h"
#include "presets/Trash.h"

#include "PresetFixture.h"
#include "WidgetTestSupport.h"

#include <vector>

using tn::ui::Header;

namespace
{
// One popup-menu item flattened into plain data, with its submenu's items in children, so that
// tests can compare whole menus.
struct MenuLine
{
    juce::String text;
    int id = 0;
    bool enabled = false, ticked = false, isHeader = false, isSeparator = false, isSubMenu = false;
    std::vector<MenuLine> children;
};

// Walks the menu with MenuItemIterator in item order and recurses into each submenu.
std::vector<MenuLine> describe (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuLine line { item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader,
                        item.isSeparator, item.subMenu != nullptr, {} };
        if (item.subMenu != nullptr)
            line.children = describe (*item.subMenu);
        lines.push_back (std::move (line));
    }
    return lines;
}

class HeaderTest : public PresetFixture
{
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        header = std::make_unique<Header> (*processor);
        header->setSize (1600, 64);
        // Each warning is recorded as "title | message", the form the failure tests compare
        // against.
        header->showWarning = [this] (const juce::String& title, const juce::String& message)
        { warnings.push_back (title + " | " + message); };
        // Records each proposed name instead of opening a dialog, so proposals.size() counts the
        // SAVE clicks that reached this callback.
        header->openSaveDialog = [this] (const juce::String& proposal) { proposals.add (proposal); };
    }

    void TearDown() override
    {
        header.reset();
        PresetFixture::TearDown();
    }

    /** SAVE clicked, the name typed and the dialog confirmed. */
    void saveThroughDialog (const juce::String& typed)
    {
        // SAVE must ask for a dialog exactly once before the typed name is handed over.
        const auto asked = proposals.size();
        widget_test::click (header->saveButton, { 5.0f, 5.0f });
        ASSERT_EQ (proposals.size(), asked + 1);
        header->saveTypedName (typed);
    }

    juce::SharedResourcePointer<tn::ui::Theme::FontCache> fonts;
    std::unique_ptr<Header> header;
    std::vector<juce::String> warnings;
    juce::StringArray proposals;
};
} // namespace

TEST_F (HeaderTest, LayoutScalesWithTheHeight)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> design[] = {
        { &header->previousButton, { 610, 14, 36, 36 } }, { &header->presetButton, { 654, 14, 372, 36 } },
        { &header->nextButton, { 1034, 14, 36, 36 } },    { &header->saveButton, { 1084, 14, 76, 36 } },
        { &header->manualButton, { 1476, 8, 48, 48 } },   { &header->bypassButton, { 1530, 8, 48, 48 } },
    };
    for (const auto& [child, bounds] : design)
        EXPECT_EQ (child->getBounds(), bounds);

    // Doubling the height doubles every rectangle: presetButton {654, 14, 372, 36} becomes {1308,
    // 28, 744, 72}.
    header->setSize (3200, 128);
    for (const auto& [child, bounds] : design)
        EXPECT_EQ (child->getBounds(), (bounds.toFloat() * 2.0f).toNearestInt());
}

TEST_F (HeaderTest, MenuListsFactoryBanksUserPresetsAndCommands)
{
    const auto lines = describe (header->buildPresetMenu());
    const auto& entries = manager().entries;
    // The factory set has 61 entries, whose non-empty categories name 8 banks.
    ASSERT_EQ (entries.size(), 61u);

    juce::StringArray banks;
    for (const auto& e : entries)
        if (e.category.isNotEmpty())
            banks.addIfNotAlreadyThere (e.category);
    ASSERT_EQ (banks.size(), 8);

    // The menu holds the FACTORY header, Init, 8 bank submenus, the USER header, the empty-list
    // line, a separator and three commands: 16 lines.
    ASSERT_EQ (lines.size(), 1u + 1u + 8u + 1u + 1u + 1u + 3u);
    EXPECT_TRUE (lines[0].isHeader);
    EXPECT_EQ (lines[0].text, "FACTORY");
    EXPECT_EQ (lines[1].text, "Init");
    EXPECT_EQ (lines[1].id, 1);
    EXPECT_TRUE (lines[1].ticked);
    for (int b = 0; b < 8; ++b)
    {
        const auto& bank = lines[(size_t) b + 2];
        EXPECT_TRUE (bank.isSubMenu);
        EXPECT_EQ (bank.text, banks[b]);
        EXPECT_FALSE (bank.ticked);
        // Each bank item's ID minus one indexes the entry it loads, and that entry must belong to
        // the same bank.
        for (const auto& item : bank.children)
            EXPECT_EQ (entries[(size_t) item.id - 1].category, banks[b]);
    }
    EXPECT_TRUE (lines[10].isHeader);
    EXPECT_EQ (lines[10].text, "USER");
    EXPECT_EQ (lines[11].text, "(no user presets yet)");
    EXPECT_FALSE (lines[11].enabled);
    EXPECT_TRUE (lines[12].isSeparator);
    EXPECT_EQ (lines[13].text, "Save as...");
    EXPECT_EQ (lines[13].id, Header::saveAsId);
    EXPECT_EQ (lines[14].text, "Delete \"Init\"");
    // Delete is disabled while the current preset is the factory Init.
    EXPECT_FALSE (lines[14].enabled);
    EXPECT_EQ (lines[15].text, "Open presets folder");
    EXPECT_EQ (lines[15].id, Header::openFolderId);
}

TEST_F (HeaderTest, MenuTicksTheBankAndEntryAndLoadsWhatIsPicked)
{
    const int pick = 30;
    // ID pick + 1 loads entry pick.
    header->onPresetMenuResult (pick + 1);
    EXPECT_EQ (manager().currentIndex, pick);

    const auto category = manager().entries[(size_t) pick].category;
    int tickedBanks = 0;
    for (const auto& line : describe (header->buildPresetMenu()))
    {
        if (! line.isSubMenu)
            continue;
        tickedBanks += line.ticked ? 1 : 0;
        EXPECT_EQ (line.ticked, line.text == category);
        for (const auto& item : line.children)
            EXPECT_EQ (item.ticked, item.id == pick + 1);
    }
    // Exactly one bank is ticked: the one holding entry 30.
    EXPECT_EQ (tickedBanks, 1);

    const auto version = manager().listVersion;
    // A dismissed menu returns 0, so neither the current index nor listVersion may change.
    header->onPresetMenuResult (0); // dismissed
    EXPECT_EQ (manager().currentIndex, pick);
    EXPECT_EQ (manager().listVersion, version);
}

TEST_F (HeaderTest, StepButtonsWrapAround)
{
    const auto last = (int) manager().entries.size() - 1;
    // From entry 0, previous wraps to the last entry, and next from there wraps back to 0.
    widget_test::click (header->previousButton, { 5.0f, 5.0f });
    EXPECT_EQ (manager().currentIndex, last);
    widget_test::click (header->nextButton, { 5.0f, 5.0f });
    EXPECT_EQ (manager().currentIndex, 0);
}

TEST_F (HeaderTest, ModifiedMarkAppearsWithinOneTickAndGoesOnUndo)
{
    header->updatePresetState();
    EXPECT_EQ (header->presetButtonText(), "Init");

    const auto before = get ("drive");
    set ("drive", before + 10.0f);
    header->updatePresetState();
    // Raising drive by 10 adds " *" to the name at the next update; setting drive back to its old
    // value clears the mark again.
    EXPECT_EQ (header->presetButtonText(), "Init *");

    set ("drive", before);
    header->updatePresetState();
    EXPECT_EQ (header->presetButtonText(), "Init");
}

TEST_F (HeaderTest, BypassButtonTogglesTheParameter)
{
    EXPECT_FALSE (header->bypassed);
    widget_test::click (header->bypassButton, { 24.0f, 24.0f });
    EXPECT_GE (get ("bypass"), 0.5f);
    EXPECT_TRUE (header->bypassed);
    widget_test::click (header->bypassButton, { 24.0f, 24.0f });
    EXPECT_LT (get ("bypass"), 0.5f);
    EXPECT_FALSE (header->bypassed);

    int manuals = 0;
    header->onManual = [&] { ++manuals; };
    widget_test::click (header->manualButton, { 24.0f, 24.0f });
    EXPECT_EQ (manuals, 1);
}

TEST_F (HeaderTest, ProposalKeepsAUserNameAndMarksAFactoryOne)
{
    // A factory preset is proposed with " (my)" appended, while a current user preset is proposed
    // under its own name.
    EXPECT_EQ (tn::ui::detail::proposedPresetName (manager()), "Init (my)");
    ASSERT_TRUE (manager().savePreset ("Growl"));
    EXPECT_EQ (tn::ui::detail::proposedPresetName (manager()), "Growl");
}

TEST_F (HeaderTest, EachSaveFailureNamesItsCause)
{
    // With no save pending, a dialog result is ignored and raises no warning.
    header->onSaveDialogResult (1); // no dialog open: nothing happens
    EXPECT_TRUE (warnings.empty());

    // Factory names are reserved whatever their case: "iNiT" collides with Init.
    saveThroughDialog ("iNiT");
    // Once the slashes, the question mark and the surrounding spaces are set aside, no usable name
    // is left.
    saveThroughDialog ("  /?  ");

    // A plain file where the presets folder's parent should be: the folder cannot be made.
    const auto blocker = presetFolder().getParentDirectory();
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory());
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    saveThroughDialog ("Fine Name");

    ASSERT_EQ (warnings.size(), 3u);
    EXPECT_EQ (warnings[0], "Save preset | Could not save \"iNiT\". Factory names are reserved.");
    EXPECT_TRUE (warnings[1].startsWith ("Save preset | Could not save \"  /?  \". The name is empty")) << warnings[1];
    EXPECT_EQ (warnings[2], "Save preset | Could not save \"Fine Name\". The preset could not be written to the folder \""
                                + presetFolder().getFullPathName() + "\".");
    // None of the three failures wrote a file or changed the current preset.
    EXPECT_EQ (userNames().size(), 0u);
    EXPECT_EQ (manager().currentName, "Init");
}

TEST_F (HeaderTest, GoodNameSavesListsAndTicksTheNewPreset)
{
    saveThroughDialog ("My Tone");
    EXPECT_EQ (proposals[0], "Init (my)");
    EXPECT_TRUE (warnings.empty());
    const auto index = indexOf ("My Tone");
    ASSERT_GE (index, 0);
    EXPECT_EQ (manager().currentIndex, index);

    const auto lines = describe (header->buildPresetMenu());
    const auto user = std::find_if (lines.begin(), lines.end(), [] (const MenuLine& l) { return l.text == "My Tone"; });
    ASSERT_NE (user, lines.end());
    EXPECT_TRUE (user->ticked);
    // The new preset's menu ID is its index plus one, and it is ticked as current.
    EXPECT_EQ (user->id, index + 1);
    EXPECT_FALSE (std::prev (user)->isSubMenu); // listed flat, right under USER
    EXPECT_EQ (std::prev (user)->text, "USER");

    const auto remove = std::find_if (lines.begin(), lines.end(), [] (const MenuLine& l) { return l.id == Header::deleteId; });
    EXPECT_EQ (remove->text, "Delete \"My Tone\"");
    EXPECT_TRUE (remove->enabled);

    // Saving again proposes the user name unchanged and overwrites it.
    saveThroughDialog ("My Tone");
    EXPECT_EQ (proposals[1], "My Tone");
    EXPECT_TRUE (warnings.empty());
    EXPECT_EQ (userNames(), std::vector<juce::String> { "My Tone" });

    // Delete moves it to the trash and leaves the list without it.
    const auto file = manager().entries[(size_t) manager().currentIndex].file;
    // Deleting through the menu ID removes the file from the folder and leaves a file of the same
    // name in the home trash's files folder.
    header->onPresetMenuResult (Header::deleteId);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (userNames().empty());
    EXPECT_TRUE (Trash::getHomeTrash().getChildFile ("files").getChildFile (file.getFileName()).existsAsFile());
}
