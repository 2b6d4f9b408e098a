/*
 * Shows the manual as a full-window overlay: a dark backdrop, a centred panel at 64 % × 86 % of
 * the window, and a scrolling column of text. The section texts are a static list. Each resize
 * lays them out again into TextLayouts at the viewport's width, and the Content component stacks
 * them at stored offsets inside the viewport. Escape, a click outside the panel and the close
 * button all call onClose; the overlay never removes itself.
 */
#include "ui/pages/HelpOverlay.h"

#include "ui/DonationAddress.h"
#include "ui/Theme.h"

#include <cmath>

namespace tn::ui
{
namespace
{
constexpr juce::uint32 backdropColour = 0xd1030303;
constexpr juce::uint32 panelColour = 0xf60c0c0b;
constexpr float panelDesignWidth = 1024.0f; // panel sizes scale with its width against this
constexpr float textDesignWidth = 900.0f;   // text sizes scale with the wrap width against this
// Pixels kept free at the right of the viewport so text does not run under the 8-pixel scroll bar.
constexpr int scrollBarRoom = 14;
} // namespace

//==============================================================================
HelpOverlay::Content::~Content() = default;

// Layouts and offsets are filled in step by layoutText; the loop stops at the shorter of the two
// anyway.
void HelpOverlay::Content::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    for (size_t i = 0; i < layouts.size() && i < offsets.size(); ++i)
        layouts[i].draw (g, { 0.0f, offsets[i], width, layouts[i].getHeight() });
}

//==============================================================================
const std::vector<HelpOverlay::Section>& HelpOverlay::sections()
{
    // Built once, on the first call, and shared by every overlay afterwards.
    static const std::vector<Section> list {
        { "THARNOKE by KAVREN",
          "A modern metal bass rig: a parallel-distortion head with three voicings, a clean SUB path, studio "
          "tri-band saturation, two bass cabinets (or your own impulse responses) and a post-cab parametric EQ "
          "- with gate, output, tuner and the smart expander always at hand at the bottom.\n\nSignal flow: "
          "input - INPUT - GATE - AMP (COMP - CLEAN / DRIVE - MIX - tone - MASTER) - SATURATION - CAB A + CAB B "
          "- EQ - (+ SUB) - SMART EXPANDER - OUTPUT - output." },
        { "Getting around",
          "Use the icons on the left: AMP, STUDIO, CAB and EQ. Turn a dial by dragging up/down; hold Shift for "
          "fine moves; double-click to return it to its default; the mouse wheel works too. Touch a dial to see "
          "its value; rest on it for a tooltip. Right-click an icon on the left to bypass that whole section "
          "(right-click again to engage it). Every module is true bypass while it is switched off." },
        { "Presets",
          "The bar at the top steps through presets with < and >. Click the name for the full list, Save as..., "
          "Delete (your own presets only) and Open presets folder. A * after the name means you changed "
          "something since it was loaded. SAVE stores the current sound as a user preset (.tnpreset files in "
          "Documents/KAVREN/THARNOKE/Presets). The power icon at the top right bypasses the whole plug-in (the "
          "dry signal passes untouched)." },
        { "AMP: the THARNOKE head",
          "INPUT is the jack: drag it up/down to set the input gain (the ring shows it; double-click = 0 dB). "
          "AUTO next to the IN meter listens for 5 seconds - play hard - and sets it for you; the padlock keeps "
          "it when you change presets.\nCOMP is the head's own compressor in front of everything (0 = off; the "
          "little bar under it shows the gain reduction). DRIVE sets the distortion; MIX blends the clean bass "
          "(full range, every bit of low end) with the distorted one (high-passed, so the lows stay tight). The "
          "two are level-matched and phase-aligned: MIX changes the character, not the volume. LOW (80 Hz), LOW "
          "MID, HIGH MID and TREBLE are +-12 dB, flat at 12 o'clock. MASTER is the level of the head (12 "
          "o'clock = unity).\nMODERN: tight, growling mids and a clear top. AGGRESSIVE: tighter, more gain, "
          "harder clipping and upper-mid clank. VINTAGE: more low end into a softer, asymmetric tube-like drive "
          "and a darker top. The tone controls move with the voicing (e.g. LOW MID at 500 / 400 / 300 Hz)." },
        { "STUDIO: SUB / parallel DI",
          "A copy of the clean DI, taken before the amp's compressor and drive, kept below the X-OVER frequency "
          "(Linkwitz-Riley, 24 dB/oct) and added back after the cab and EQ: the fundamental stays clean and "
          "solid under any amount of drive. LEVEL sets how much, COMP evens it out (slow enough not to wobble a "
          "low B). SPLIT also high-passes the amp at the same frequency, so the two halves fit together flat; "
          "switch it off to layer the sub under the full amp. PHASE flips the polarity of the sub - if the low "
          "end gets thinner when the sub comes in, try it (cabinets and IRs shift the phase of the low end)." },
        { "STUDIO: tri-band saturation",
          "After the amp, in front of the cab. The signal is split into LOW, MID and HIGH (crossovers default "
          "to 300 Hz and 1.5 kHz - drag the lines in the display or use the dials). Each band has its own DRIVE "
          "and MIX: keep the LOW band clean for a solid foundation, push the MID for density and growl, the "
          "HIGH for pick attack and clank. TUBE is soft and asymmetric, TAPE smooth and symmetric, FUZZ hard. "
          "Every band is level-matched; OUTPUT trims the whole unit. Everything runs 4x oversampled." },
        { "CAB",
          "Two cabinet slots, A and B. The switch next to CAB A turns the whole cab section on and off; CAB B "
          "has its own switch and blends in. In SIM choose a speaker (ORRIN S10-250 neo 10\", TALVEN STAGE 10, "
          "TALVEN LIGHT 15, MARRO HERITAGE vintage 10\", GRANITE R12), an enclosure (CITADEL 810 modern 8x10, "
          "MANTIS 410 punchy 4x10, CITADEL 810V vintage 8x10, BEACON 410H 4x10 with a horn for attack, ABYSS "
          "115, SATCHEL 210) and a microphone (CYCLONE 20, MALLET 33, KNOCK 61, SATIN 202, NOVA FET, NOVA "
          "TUBE), then drag the mic over the speaker (centre = bright, edge = dark) and in the side view for "
          "distance. In IR, load your own impulse response (WAV / AIFF / FLAC, any sample rate). THARNOKE ships "
          "no third-party IRs: use the ones you own. LEVEL and PAN per slot." },
        { "EQ",
          "Post-cab tone shaping: HIGH-PASS (24 dB/oct, OFF at 20 Hz), LOW shelf, LOW MID and HIGH MID bells "
          "with frequency, gain and Q, HIGH shelf and LOW-PASS (OFF at the top). Drag the points in the display "
          "(scroll over a bell for its Q, double-click to reset) or use the dials. Typical moves: high-pass "
          "around 30-40 Hz, cut the box around 250-500 Hz, a little 1.5-2.5 kHz for definition, low-pass the "
          "fizz at 6-9 kHz. The button switches the EQ on and off." },
        { "Footer and output",
          "GATE silences noise between notes (the LED shows open / closed). OUTPUT is the final level after "
          "everything; the OUT meter and the LIMIT button on the AMP page (never above 0 dBFS) keep it safe. "
          "The meters' red LEDs light when a signal reached 0 dBFS - click a meter to clear it. TUNER: click it "
          "to tune (down to a low B; the output is muted while it is on). SMART EXPANDER keeps your tone in the "
          "centre and tucks a clean DI of the same bass in hard left and hard right, quietly - like two extra "
          "takes of the part (a wide, polished pop-style bass mix). The DI takes are high-passed (the lows stay "
          "in the centre), levelled, and each has its own small timing drift and tone, so they sound "
          "dual-tracked instead of detuned. They follow the loudness of your tone; the dial sets how loud they "
          "are next to it (-18 dB up to as loud as your tone, above the lows)." },
        { "Support",
          juce::String ("THARNOKE is made by KAVREN. If you enjoy it, the DONATE button at the bottom left opens ")
              + donationAddress + ". Thank you!" },

    };
    return list;
}

// The overlay owns content; the viewport is told not to delete it, so it is destroyed only once.
HelpOverlay::HelpOverlay()
    : content (std::make_unique<Content>())
{
    // Needed so that keyPressed receives Escape.
    setWantsKeyboardFocus (true);

    viewport.setViewedComponent (content.get(), false);
    // Vertical scrolling only, since the text wraps to the viewport's width.
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                               Theme::accent.withAlpha ((juce::uint8) 0x80));
    addAndMakeVisible (viewport);

    closeButton.setTitle ("Close manual");
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { onCloseClicked(); };
    closeButton.painter = &HelpOverlay::paintCloseButton;
    addAndMakeVisible (closeButton);
}

HelpOverlay::~HelpOverlay() = default;

// Centred panel: in a 1600×1000 window it is at 288, 70 and 1024×860, which makes the scale k
// exactly 1.
juce::Rectangle<float> HelpOverlay::getPanelBounds() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    return { w / 2.0f - 0.32f * w, h / 2.0f - 0.43f * h, 0.64f * w, 0.86f * h };
}

bool HelpOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a bare Escape closes the overlay; other keys, and Escape when onClose is unset, return
    // false so they pass on.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown() && onClose)
    {
        onClose();
        return true;
    }
    return false;
}

void HelpOverlay::mouseUp (const juce::MouseEvent& e)
{
    const auto panel = getPanelBounds();
    const auto p = e.position;
    // The right and bottom edges count as outside, matching a half-open rectangle.
    const bool outside = p.x < panel.getX() || p.x >= panel.getRight() || p.y < panel.getY() || p.y >= panel.getBottom();

    if (outside && onClose)
        onClose();
}

void HelpOverlay::onCloseClicked()
{
    if (onClose)
        onClose();
}

// An X whose arms reach 22 % of the button's width from its centre.
void HelpOverlay::paintCloseButton (juce::Graphics& g, juce::Rectangle<float> r, bool hover)
{
    const auto c = r.getCentre();
    const auto a = 0.22f * r.getWidth();
    g.setColour (hover ? Theme::highlight : Theme::dim);
    g.drawLine (c.x - a, c.y - a, c.x + a, c.y + a, 1.8f);
    g.drawLine (c.x - a, c.y + a, c.x + a, c.y - a, 1.8f);
}

void HelpOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backdropColour));

    const auto panel = getPanelBounds();
    // k = 1 when the panel is 1024 pixels wide, as in a 1600-wide window.
    const auto k = panel.getWidth() / panelDesignWidth;

    Theme::drawRadialGlow (g, panel.getCentre(), 0.6f * panel.getWidth(), Theme::accent, 0.05f);

    g.setColour (juce::Colour (panelColour));
    g.fillRect (panel);
    g.setColour (Theme::accent.withAlpha ((juce::uint8) 0x73));
    g.drawRect (panel, 1.2f);

    // Corner brackets: an L of two bars at each corner, lying inside the panel.
    g.setColour (Theme::accent);
    // Arm length scales with the panel, while the bar thickness stays a fixed 3 pixels.
    const auto arm = 26.0f * k;
    const auto bar = 3.0f;
    for (const bool right : { false, true })
    {
        for (const bool bottom : { false, true })
        {
            const auto cx = right ? panel.getRight() : panel.getX();
            const auto cy = bottom ? panel.getBottom() : panel.getY();
            // At right or bottom corners the bar's origin moves back by its length, so each L lies
            // inside the panel.
            g.fillRect (right ? cx - arm : cx, bottom ? cy - bar : cy, arm, bar);
            g.fillRect (right ? cx - bar : cx, bottom ? cy - arm : cy, bar, arm);
        }
    }

    Theme::glowText (g, "THARNOKE  //  MANUAL",
                     { panel.getX() + 46.0f * k, panel.getY() + 22.0f * k, 700.0f * k, 44.0f * k },
                     Theme::font (28.0f * k, 0, 0.35f), juce::Justification::centredLeft, Theme::highlight,
                     Theme::accent, 0.7f, 6.0f * k);

    g.setColour (Theme::line);
    g.fillRect (panel.getX() + 46.0f * k, panel.getY() + 74.0f * k, panel.getWidth() - 92.0f * k, 1.0f);
}

void HelpOverlay::resized()
{
    const auto panel = getPanelBounds();
    const auto px = panel.getX(), py = panel.getY(), pw = panel.getWidth(), ph = panel.getHeight();
    const auto k = pw / panelDesignWidth;

    // A 40-design-pixel square close button, 14 in from the top-right corner.
    closeButton.setBounds (juce::roundToInt (px + pw - 54.0f * k), juce::roundToInt (py + 14.0f * k),
                           juce::roundToInt (40.0f * k), juce::roundToInt (40.0f * k));

    // The text area starts 86 design pixels down, below the rule drawn at 74, sits 46 in from each
    // side and leaves 30 at the bottom; each size is clamped at 0.
    viewport.setBounds (juce::roundToInt (px + 46.0f * k), juce::roundToInt (py + 86.0f * k),
                        juce::roundToInt (std::max (pw - 92.0f * k, 0.0f)),
                        juce::roundToInt (std::max (std::max (ph - 86.0f * k, 0.0f) - 30.0f * k, 0.0f)));

    // The wrap width follows the viewport, so the text is laid out again on every resize.
    layoutText();
}

void HelpOverlay::layoutText()
{
    // Both vectors are rebuilt together so that index i of each belongs to the same section.
    content->layouts.clear();
    content->offsets.clear();

    // u is 1 when the usable width is 900: a 914-pixel viewport minus the 14 kept for the scroll
    // bar.
    textWidth = (float) (viewport.getWidth() - scrollBarRoom);
    const auto u = textWidth / textDesignWidth;
    const auto titleFont = Theme::font (19.0f * u, 3, 0.18f);
    const auto bodyFont = Theme::font (17.0f * u, 2, 0.02f);

    float y = 0.0f;
    for (const auto& section : sections())
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::topLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        text.setLineSpacing (5.0f * u);
        text.append (section.title + "\n", titleFont, Theme::accent);
        text.append (section.text, bodyFont, Theme::text.withAlpha ((juce::uint8) 0xeb));

        juce::TextLayout layout;
        // Width at least 1 and a height limit of 1e7, so a section's height is set by its wrapped
        // text alone.
        layout.createLayout (text, std::max (textWidth, 1.0f), 1.0e7f);

        content->offsets.push_back (y);
        // Each section is followed by a 24-design-pixel gap.
        y += 24.0f * u + layout.getHeight();
        content->layouts.push_back (std::move (layout));
    }

    // The content's size sets the scroll range; the height is rounded up so the last line is not
    // clipped.
    content->setSize (std::max (juce::roundToInt (textWidth), 0), (int) std::ceil (std::max (y, 0.0f)));
}
} // namespace tn::ui
