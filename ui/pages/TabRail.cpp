/*
 * Draws four vertically stacked tab cells whose geometry comes from the component width alone (one
 * unit is width / 96), with icons loaded from embedded PNG data. A left-button release selects a
 * tab and reports it through onTabSelected; a right-button press flips that tab's section
 * parameter on the processor. Bypass state is read from the processor's parameters whenever it is
 * needed, and sectionOff only caches the last poll so updateSectionStates can repaint on a change.
 * Painting copies the processor's colours into Theme's shared accent and highlight before drawing.
 */
#include "ui/pages/TabRail.h"

#include "BinaryData.h"
#include "engine/TharnokeProcessor.h"
#include "ui/Theme.h"

namespace tn::ui
{
TabRail::TabRail (TharnokeProcessor& p) : processor (&p)
{
    // The order of entries fixes the tab index (0 amp, 1 studio, 2 cab, 3 eq), which
    // sectionParameterId and pageName also follow.
    const std::array<std::pair<const char*, int>, numTabs> data { {
        { BinaryData::icon_amp_png, BinaryData::icon_amp_pngSize },
        { BinaryData::icon_studio_png, BinaryData::icon_studio_pngSize },
        { BinaryData::icon_cab_png, BinaryData::icon_cab_pngSize },
        { BinaryData::icon_eq_png, BinaryData::icon_eq_pngSize },
    } };
    for (size_t i = 0; i < data.size(); ++i)
        icons[i] = juce::ImageCache::getFromMemory (data[i].first, data[i].second);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setOpaque (true);
    // The layers above repaint every tick; the rail itself changes rarely, so it is kept as an image.
    setBufferedToImage (true);
}

TabRail::~TabRail()
{
    onTabSelected = nullptr;
    for (auto& icon : icons)
        icon = {};
}

//==============================================================================
float TabRail::cellTop (int index) const noexcept
{
    const auto c = cellHeight();
    // The four cells form one block, 4 × cellHeight tall, centred vertically. At width 96 the unit
    // is 1 and each cell is 118, so in a height of 624 the block starts at (624 − 472) / 2 = 76
    // and cell 1 starts at 194.
    return (float) index * c + ((float) getHeight() - (float) numTabs * c) / 2.0f;
}

int TabRail::tabAt (juce::Point<float> p) const
{
    // Points left or right of the rail give -1, and so do points in the margins above or below the
    // cell block, because the loop below finds no cell for them.
    if (p.x < 0.0f || p.x >= (float) getWidth())
        return -1;
    for (int i = 0; i < numTabs; ++i)
        if (cellTop (i) <= p.y && p.y < cellTop (i) + cellHeight())
            return i;
    return -1;
}

juce::Rectangle<float> TabRail::getTabBounds (int index) const
{
    return { 0.0f, cellTop (index), (float) getWidth(), cellHeight() };
}

juce::Rectangle<float> TabRail::iconBox (int index) const
{
    const auto u = unit();
    // The 48u icon square is centred horizontally, and its top sits 34u above the cell's middle.
    // At unit 1 that is 25 to 73 inside a 118 cell, which leaves room for the label drawn from 80
    // down.
    return { (float) getWidth() / 2.0f - 24.0f * u, cellTop (index) + cellHeight() / 2.0f - 34.0f * u, 48.0f * u,
             48.0f * u };
}

juce::String TabRail::sectionParameterId (int index)
{
    switch (index)
    {
        case 0: return "ampOn";
        case 1: return "studioBypass";
        case 2: return "cabOn";
        // Any index other than 0 to 2, negative ones included, maps to the EQ parameter.
        default: return "eqOn";
    }
}

juce::String TabRail::pageName (int index)
{
    static const char* const names[] = { "AMP", "STUDIO", "CAB", "EQ" };
    // Negative indices give the first name and indices past the end give the last, so the array is
    // never read out of range.
    return index < 0 ? names[0] : names[juce::jmin (index, numTabs - 1)];
}

bool TabRail::isSectionBypassed (int index) const
{
    const auto value = processor->parameters.getRawParameterValue (sectionParameterId (index))->load();
    // For index 1 a value of 0.5 or more counts as off; for the other tabs a value below 0.5
    // counts as off.
    return index == 1 ? value >= 0.5f : value < 0.5f;
}

void TabRail::toggleSection (int index)
{
    if (auto* parameter = processor->parameters.getParameter (sectionParameterId (index)))
    {
        parameter->beginChangeGesture();
        // The value jumps to the other side of 0.5, and the begin/end pair makes the host record
        // it as one complete edit.
        parameter->setValueNotifyingHost (parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    }
    repaint();
}

void TabRail::updateSectionStates()
{
    auto changed = false;
    for (int i = 0; i < numTabs; ++i)
    {
        const auto off = isSectionBypassed (i);
        // Every tab is still written back after a difference is found; the || only accumulates
        // whether any tab differed. Because sectionOff starts all false, the first poll repaints
        // if any section is already off.
        changed = changed || off != sectionOff[(size_t) i];
        sectionOff[(size_t) i] = off;
    }
    if (changed)
        repaint();
}

//==============================================================================
void TabRail::mouseMove (const juce::MouseEvent& e)
{
    const auto h = tabAt (e.position);
    if (h != hovered)
    {
        hovered = h;
        repaint();
    }
}

void TabRail::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void TabRail::mouseDown (const juce::MouseEvent& e)
{
    // Only the right button toggles, and it does so on press; left clicks are handled on release
    // in mouseUp.
    if (! e.mods.isRightButtonDown())
        return;
    const auto i = tabAt (e.position);
    if (i >= 0)
        toggleSection (i);
}

void TabRail::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    const auto i = tabAt (e.position);
    // A release outside the cells or on the already selected tab does nothing, so onTabSelected
    // fires only on a real change.
    if (i < 0 || i == selected)
        return;
    selected = i;
    repaint();
    if (onTabSelected)
        onTabSelected (i);
}

//==============================================================================
void TabRail::paint (juce::Graphics& g)
{
    // Theme's colours are shared state, so they are refreshed from the processor before any
    // drawing that relies on them.
    Theme::accent = processor->accentColour;
    Theme::highlight = processor->highlightColour;
    Theme::drawChromeTexture (g, *this);

    for (int i = 0; i < numTabs; ++i)
        paintTab (g, i);
}

void TabRail::paintTab (juce::Graphics& g, int i)
{
    const auto u = unit();
    const auto w = (float) getWidth();
    const auto c = cellHeight();
    const auto top = cellTop (i);
    const auto off = isSectionBypassed (i);
    const auto isSelected = i == selected;
    const auto isHovered = i == hovered;
    const auto box = iconBox (i);
    const auto& icon = icons[(size_t) i];

    if (isSelected)
    {
        // The selected cell gets a dark panel inset 8u at the sides and 4u at top and bottom. A
        // glow and a 3u left bar follow; the bar is dim when the section is off.
        const juce::Rectangle<float> cell (8.0f * u, top + 4.0f * u, w - 16.0f * u, c - 8.0f * u);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        g.fillRect (cell);
        g.setColour (Theme::silver.withAlpha ((juce::uint8) 0x1f));
        g.drawRect (cell, 1.0f);

        if (! off)
            Theme::drawRadialGlow (g, box.getCentre(), 40.0f * u, Theme::accent, 0.22f);

        g.setColour (off ? Theme::dim : Theme::accent);
        g.fillRect (0.0f, box.getY() - 2.0f * u, 3.0f * u, 52.0f * u);

        if (! off)
        {
            // The mask is 12 pixels larger than the icon on every side so the blur has room to
            // spread. At unit 1 it is 48 + 24 = 72 pixels square, the icon is drawn at 12,12, and
            // the blur radius is at least 2.
            const auto side = juce::roundToInt (48.0f * u) + 24;
            const auto mask = Theme::renderBlurredMask (
                { juce::jmax (side, 0), juce::jmax (side, 0) },
                [&icon, u] (juce::Graphics& mg)
                {
                    if (icon.isValid())
                        mg.drawImageTransformed (icon,
                                                 juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                                     .getTransformToFit (icon.getBounds().toFloat(),
                                                                         { 12.0f, 12.0f, 48.0f * u, 48.0f * u }),
                                                 true);
                },
                juce::jmax (juce::roundToInt (3.0f * u), 2));
            g.setColour (Theme::accent.withAlpha ((juce::uint8) 0xcc));
            // Translating by the box's rounded position minus 12 lines the mask's inner icon back
            // up with box.
            g.drawImageTransformed (mask,
                                    juce::AffineTransform::translation ((float) (juce::roundToInt (box.getX()) - 12),
                                                                        (float) (juce::roundToInt (box.getY()) - 12)),
                                    true);
        }
    }

    // A selected tab whose section is off falls through to the dim colour, because the first
    // branch needs both selected and on.
    const auto iconColour = isSelected && ! off ? Theme::highlight
                            : off               ? Theme::dim.withAlpha ((juce::uint8) 0x73)
                            : isHovered         ? Theme::text
                                                : Theme::silver.withAlpha ((juce::uint8) 0xb2);
    Theme::fillImageAlpha (g, icon, box, iconColour);

    const auto labelColour = off          ? Theme::dim.withAlpha ((juce::uint8) 0x99)
                             : isSelected ? Theme::accent
                             : isHovered  ? Theme::text
                                          : Theme::silver.withAlpha ((juce::uint8) 0x99);
    g.setColour (labelColour);
    g.setFont (Theme::monoFont (11.0f * u, 0.2f));
    g.drawText (pageName (i), juce::Rectangle<float> (0.0f, box.getY() + 55.0f * u, w, 16.0f * u),
                juce::Justification::centred, false);

    if (off)
    {
        // The tag is 60u by 14u and centred on the icon's centre (box.x + 24u, box.y + 24u), so it
        // reaches 6u past the 48u icon on each side.
        const juce::Rectangle<float> tag (box.getX() + 24.0f * u - 30.0f * u, box.getY() + 24.0f * u - 7.0f * u,
                                          60.0f * u, 14.0f * u);
        g.setColour (juce::Colour (0xe0080808));
        g.fillRect (tag);
        g.setColour (Theme::alert);
        g.drawRect (tag, 1.0f);
        g.setFont (Theme::monoFont (10.0f * u, 0.2f));
        g.drawText ("BYPASS", tag, juce::Justification::centred, false);
    }
}
} // namespace tn::ui
