/*
 * Implements the top bar, with every position written in design pixels for a 64-pixel-tall bar and
 * scaled by the real height. Clicks on the preset controls call into the processor's PresetManager
 * and then repaint. The bypass button writes the "bypass" parameter, and the attachment's callback
 * mirrors the parameter into bypassed. The preset menu and the save dialog both answer
 * asynchronously, so their callbacks hold a SafePointer and do nothing once the header is gone. A
 * save runs savePresetAs → openSaveDialog (by default showSaveDialog) → modal callback →
 * onSaveDialogResult → saveTypedName, and a refusal goes to showWarning.
 */
#include "ui/pages/Header.h"

#include "BinaryData.h"
#include "engine/ParameterLayout.h"
#include "engine/TharnokeProcessor.h"
#include "presets/PresetManager.h"
#include "ui/Theme.h"
#include "ui/pages/BarLayout.h"
#include "ui/pages/PresetSaveDialog.h"

#include <algorithm>
#include <vector>

namespace tn::ui
{
namespace
{
// Design height of the bar: s = height / 64, so a 96-pixel header gives s = 1.5 and places the
// preset button (x 654) at 981.
constexpr float designHeight = 64.0f;
} // namespace

Header::Header (TharnokeProcessor& p)
    : processor (p),
      bypassAttachment (*p.parameters.getParameter (tn::ParamId::bypass),
                        [this] (float value)
                        {
                            // The attachment reports the parameter as 0..1, and anything from 0.5
                            // up counts as bypassed.
                            bypassed = value >= 0.5f;
                            repaint();
                        }),
      logo (juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize))
{
    // Pushes the parameter's current value through the callback, so bypassed is right from
    // construction instead of false until the first change.
    bypassAttachment.sendInitialUpdate();

    // The default reporter opens an asynchronous warning box; it can be replaced before any save.
    showWarning = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message); };
    // The default routes to showSaveDialog, whose answer comes back through onSaveDialogResult.
    openSaveDialog = [this] (const juce::String& proposal) { showSaveDialog (proposal); };

    previousButton.onClick = [this] { onPreviousPreset(); };
    nextButton.onClick = [this] { onNextPreset(); };
    saveButton.onClick = [this] { savePresetAs(); };

    presetButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    presetButton.setTitle ("Presets");
    presetButton.onClick = [this] { showPresetMenu(); };
    // Captures this because the drawing reads the header's preset state and scale.
    presetButton.painter = [this] (juce::Graphics& g, juce::Rectangle<float> r, bool hover)
    { paintPresetButton (g, r, hover); };

    bypassButton.onClick = [this] { onBypassClicked(); };
    bypassButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    bypassButton.setTitle ("Bypass");
    bypassButton.painter = [this] (juce::Graphics& g, juce::Rectangle<float> r, bool hover)
    { paintBypassButton (g, r, hover); };

    manualButton.setTitle ("Manual");
    manualButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    manualButton.onClick = [this] { onManualClicked(); };
    // The painter is static and needs no header; it takes its scale from the button's own bounds.
    manualButton.painter = &Header::paintManualButton;

    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &nextButton, &saveButton, &presetButton,
                                                            &bypassButton, &manualButton })
        addAndMakeVisible (c);

    // Declares that paint covers the whole bounds, so JUCE does not paint what lies behind the
    // header.
    setOpaque (true);
}

Header::~Header() = default;

PresetManager& Header::presets() const
{
    return *processor.presetManager;
}

// False for index -1 or an index past the list, as well as for factory entries; this decides
// whether Delete is enabled.
bool Header::currentIsUser() const
{
    const auto& list = presets();
    return list.currentIndex >= 0 && list.currentIndex < (int) list.entries.size()
           && ! list.entries[(size_t) list.currentIndex].isFactory;
}

//==============================================================================
void Header::onPreviousPreset()
{
    // The manager is not stepped on an empty list, but the header still repaints so the name shown
    // stays current.
    if (! presets().entries.empty())
        presets().previousPreset();
    repaint();
}

void Header::onNextPreset()
{
    if (! presets().entries.empty())
        presets().nextPreset();
    repaint();
}

void Header::onBypassClicked()
{
    // Writes the opposite of the mirrored state as one begin/set/end gesture; bypassed itself
    // changes only when the attachment calls back.
    bypassAttachment.setValueAsCompleteGesture (bypassed ? 0.0f : 1.0f);
}

void Header::onManualClicked()
{
    if (onManual)
        onManual();
}

// Runs every editor tick, so it repaints only when the modified mark or the list version differs
// from the last snapshot.
void Header::updatePresetState()
{
    const auto modified = presets().isModified();
    const auto version = presets().listVersion;

    if (modified != lastModified || version != lastListVersion)
    {
        lastModified = modified;
        lastListVersion = version;
        repaint();
    }
}

juce::String Header::presetButtonText() const
{
    // A modified preset named "Deep" reads "Deep *".
    return presets().currentName + (presets().isModified() ? " *" : "");
}

//==============================================================================
void Header::showPresetMenu()
{
    // Rescans first so that files added to the folder since the last scan appear in the menu.
    presets().rescan();

    // The menu answers after this call returns, and the header may be destroyed by then.
    juce::Component::SafePointer<Header> safe (this);
    buildPresetMenu().showMenuAsync (juce::PopupMenu::Options()
                                         .withTargetComponent (&presetButton)
                                         .withMinimumWidth (presetButton.getWidth()),
                                     [safe] (int result)
                                     {
                                         if (safe != nullptr)
                                             safe->onPresetMenuResult (result);
                                     });
}

// Factory entries with no category go straight under FACTORY, categorised ones go into one submenu
// per category in order of first appearance, and user entries gather under USER. Each entry's id
// is its index + 1, so 0 stays free for a dismissed menu: index 4 gets id 5, and
// onPresetMenuResult loads 5 - 1 = 4.
juce::PopupMenu Header::buildPresetMenu() const
{
    const auto& list = presets();

    struct Bank
    {
        juce::String category;
        juce::PopupMenu menu;
        bool ticked = false;
    };
    std::vector<Bank> banks;
    juce::PopupMenu userMenu;

    juce::PopupMenu menu;
    menu.addSectionHeader ("FACTORY");

    for (size_t i = 0; i < list.entries.size(); ++i)
    {
        const auto& entry = list.entries[i];
        const auto id = (int) i + 1;
        const bool ticked = (int) i == list.currentIndex;

        if (! entry.isFactory)
        {
            userMenu.addItem (id, entry.name, true, ticked);
        }
        else if (entry.category.isEmpty())
        {
            menu.addItem (id, entry.name, true, ticked);
        }
        else
        {
            // Linear search for this category's bank; a new category is appended, which keeps the
            // order in which categories are first seen.
            auto bank = std::find_if (banks.begin(), banks.end(),
                                      [&] (const Bank& b) { return b.category == entry.category; });
            if (bank == banks.end())
                bank = banks.insert (banks.end(), Bank { entry.category, {}, false });

            bank->menu.addItem (id, entry.name, true, ticked);
            // A submenu is ticked when any of its entries is the current preset.
            bank->ticked = bank->ticked || ticked;
        }
    }

    for (auto& bank : banks)
        menu.addSubMenu (bank.category, bank.menu, true, nullptr, bank.ticked);

    menu.addSectionHeader ("USER");
    // The placeholder is disabled and carries id -1, so it can never be chosen.
    if (userMenu.getNumItems() == 0)
    {
        menu.addItem (noUserPresetsId, "(no user presets yet)", false, false);
    }
    else
    {
        // User entries are collected apart while the loop is still adding factory items, then
        // copied in under the USER header.
        for (juce::PopupMenu::MenuItemIterator it (userMenu); it.next();)
            menu.addItem (it.getItem());
    }

    menu.addSeparator();
    menu.addItem (saveAsId, "Save as...", true, false);
    // Enabled only when the current preset is a user one.
    menu.addItem (deleteId, "Delete " + list.currentName.quoted(), currentIsUser(), false);
    menu.addItem (openFolderId, "Open presets folder", true, false);
    return menu;
}

void Header::onPresetMenuResult (int result)
{
    // 0 means the menu was dismissed without a choice.
    if (result == 0)
        return;

    if (result == saveAsId)
    {
        savePresetAs();
    }
    else if (result == deleteId)
    {
        // Reachable only through the menu, which enables Delete only while currentIsUser holds.
        presets().deletePreset (presets().currentIndex);
    }
    else if (result == openFolderId)
    {
        const auto folder = presetFolder();
        // Creates the folder first so it can be opened even before any preset was saved; it is
        // opened only if it has a path and exists.
        folder.createDirectory();
        if (folder.getFullPathName().isNotEmpty() && folder.exists())
            folder.startAsProcess();
    }
    else if (result > 0)
    {
        // The remaining positive ids are entry ids; -1, the placeholder, falls through to the
        // repaint.
        presets().loadPreset (result - 1);
    }

    repaint();
}

//==============================================================================
void Header::savePresetAs()
{
    if (openSaveDialog)
        openSaveDialog (detail::proposedPresetName (presets()));
}

void Header::showSaveDialog (const juce::String& proposal)
{
    // Destroys any dialog still open before the new one takes its place.
    saveDialog.reset();
    saveDialog = detail::makeSaveDialog (proposal, this);

    // The answer belongs to this dialog only: one replaced in the meantime must not close its successor.
    juce::Component::SafePointer<Header> safe (this);
    // The header's unique_ptr owns the dialog, so the final false keeps the modal manager from
    // deleting it as well.
    saveDialog->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [safe, dialog = saveDialog.get()] (int result)
                                     {
                                         if (safe != nullptr && safe->saveDialog.get() == dialog)
                                             safe->onSaveDialogResult (result);
                                     }),
                                 false);
}

void Header::onSaveDialogResult (int result)
{
    // Nothing to do once the dialog is gone.
    if (saveDialog == nullptr)
        return;

    // Reads the typed name before reset destroys the text editor that holds it.
    const auto typed = saveDialog->getTextEditorContents ("name");
    saveDialog.reset();

    if (result == 1)
        saveTypedName (typed);

    repaint();
}

bool Header::saveTypedName (const juce::String& typed)
{
    // Only SaveResult::saved counts; every other result is turned into a message naming its cause.
    const auto result = presets().trySavePreset (typed);
    const bool saved = result == PresetManager::SaveResult::saved;
    if (! saved && showWarning)
        showWarning ("Save preset", detail::saveFailureMessage (result, typed));

    repaint();
    return saved;
}

//==============================================================================
void Header::resized()
{
    // Same scale as in paint, so the buttons stay aligned with the painted logo and title.
    const auto s = (float) getHeight() / designHeight;
    detail::placeScaled (previousButton, s, 610, 14, 36, 36);
    detail::placeScaled (presetButton, s, 654, 14, 372, 36);
    detail::placeScaled (nextButton, s, 1034, 14, 36, 36);
    detail::placeScaled (saveButton, s, 1084, 14, 76, 36);
    detail::placeScaled (manualButton, s, 1476, 8, 48, 48);
    detail::placeScaled (bypassButton, s, 1530, 8, 48, 48);
}

void Header::paint (juce::Graphics& g)
{
    // The Theme colours are shared, and they are copied from the processor on each paint so that a
    // colour change shows on the next repaint.
    Theme::accent = processor.accentColour;
    Theme::highlight = processor.highlightColour;

    Theme::drawChromeTexture (g, *this);

    // Without a valid logo, neither the title nor the tagline is drawn; only the texture remains.
    if (! logo.isValid())
        return;

    const auto s = (float) getHeight() / designHeight;
    // The logo is drawn 30 design pixels tall with its width following its aspect ratio: a 120×60
    // image gets 60.
    const auto logoWidth = 30.0f * (float) logo.getWidth() / (float) logo.getHeight();
    const juce::Rectangle<float> logoArea (24.0f * s, 17.0f * s, logoWidth * s, 30.0f * s);

    Theme::drawRadialGlow (g, logoArea.getCentre(), 36.0f * s, Theme::accent, 0.28f);
    Theme::fillImageAlpha (g, logo, logoArea, Theme::highlight);

    // The title starts 16 design pixels right of the logo: 24 + 60 + 16 = 100 for that 60-wide
    // logo.
    const auto x0 = 24.0f + logoWidth + 16.0f;
    Theme::glowText (g, "T H A R N O K E", { x0 * s, 10.0f * s, 320.0f * s, 34.0f * s }, Theme::font (28.0f * s, 1, 0.22f),
                     juce::Justification::centredLeft, Theme::text, Theme::accent, 0.35f, 6.0f * s);

    g.setFont (Theme::monoFont (10.5f * s, 0.18f));
    g.setColour (Theme::silver.withAlpha ((juce::uint8) 0x8c));
    g.drawText ("BY KAVREN  //  MODERN METAL BASS SYSTEM", juce::Rectangle<float> ((x0 + 2.0f) * s, 41.0f * s, 360.0f * s, 14.0f * s),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void Header::paintPresetButton (juce::Graphics& g, juce::Rectangle<float> r, bool hovered) const
{
    const auto s = (float) getHeight() / designHeight;
    const auto frame = r.reduced (1.0f);

    g.setColour (juce::Colour (0xff0b0a09));
    g.fillRect (frame);
    g.setColour (hovered ? Theme::accent.withAlpha ((juce::uint8) 0xcc) : Theme::line.brighter (0.35f));
    g.drawRect (frame, 1.0f);

    g.setColour (Theme::accent.withAlpha ((juce::uint8) 0xe6));
    // A 3-design-pixel accent strip along the left inner edge.
    g.fillRect (r.getX() + 1.0f, r.getY() + 1.0f, 3.0f * s, r.getHeight() - 2.0f);

    // The name is inset 60 design pixels on each side, leaving room for the FACTORY/USER tag and
    // the chevron; the width is clamped at 0 on a narrow button.
    Theme::glowText (g, presetButtonText(),
                     { r.getX() + 60.0f * s, r.getY(), std::max (r.getWidth() - 120.0f * s, 0.0f), r.getHeight() },
                     Theme::font (19.0f * s, 3, 0.18f), juce::Justification::centred, Theme::text, Theme::accent, 0.3f,
                     5.0f * s);

    // Downward chevron, 18 design pixels in from the right edge.
    const auto xr = r.getRight() - 18.0f * s;
    const auto yc = r.getCentreY();
    juce::Path chevron;
    chevron.startNewSubPath (xr - 4.0f * s, yc - 2.0f * s);
    chevron.lineTo (xr, yc + 2.5f * s);
    chevron.lineTo (xr + 4.0f * s, yc - 2.0f * s);
    g.setColour (hovered ? Theme::accent : Theme::dim);
    g.strokePath (chevron, juce::PathStrokeType (1.4f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto& list = presets();
    // The tag is drawn only for an index that lies in the list.
    if (list.currentIndex >= 0 && list.currentIndex < (int) list.entries.size())
    {
        g.setFont (Theme::monoFont (10.0f * s, 0.12f));
        g.setColour (Theme::dim);
        g.drawText (list.entries[(size_t) list.currentIndex].isFactory ? "FACTORY" : "USER",
                    juce::Rectangle<float> (r.getX() + 12.0f * s, r.getY(), 64.0f * s, r.getHeight()),
                    juce::Justification::centredLeft, false);
    }
}

void Header::paintBypassButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool hovered) const
{
    const auto s = (float) getHeight() / designHeight;
    const auto c = bounds.getCentre();
    const auto r = 11.0f * s;

    // The glow marks the plug-in as active and is stronger on hover.
    if (! bypassed)
        Theme::drawRadialGlow (g, c, 2.4f * r, Theme::accent, hovered ? 0.45f : 0.28f);

    juce::Path symbol;
    // The arc runs clockwise from 12 o'clock, from 0.65 rad to 2π − 0.65, leaving a gap at the
    // top; the stroke that follows crosses that gap.
    symbol.addCentredArc (c.x, c.y, r, r, 0.0f, 0.65f, juce::MathConstants<float>::twoPi - 0.65f, true);
    symbol.startNewSubPath (c.x, c.y - 1.25f * r);
    symbol.lineTo (c.x, c.y - 0.2f * r);

    // Dimmed while bypassed, accent-coloured while active.
    g.setColour ((bypassed ? Theme::dim : Theme::accent).withAlpha ((juce::uint8) (hovered ? 255 : 230)));
    g.strokePath (symbol, juce::PathStrokeType (1.9f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void Header::paintManualButton (juce::Graphics& g, juce::Rectangle<float> bounds, bool hovered)
{
    // The button is 48 design pixels square, so its own size gives the header's scale.
    const auto s = bounds.getHeight() / 48.0f;
    const auto c = bounds.getCentre();
    const auto r = 11.0f * s;

    if (hovered)
        Theme::drawRadialGlow (g, c, 2.4f * r, Theme::accent, 0.3f);

    g.setColour ((hovered ? Theme::accent : Theme::dim).withAlpha ((juce::uint8) 0xe6));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.5f * s);

    g.setFont (Theme::font (18.0f * s, 3, 0.0f));
    g.setColour (hovered ? Theme::highlight : Theme::text.withAlpha ((juce::uint8) 0xd9));
    // The box is lowered half a design pixel, nudging the "?" down within the ring.
    g.drawText ("?", juce::Rectangle<float> (c.x - r, c.y + 0.5f * s - r, 2.0f * r, 2.0f * r),
                juce::Justification::centred, false);
}
} // namespace tn::ui
