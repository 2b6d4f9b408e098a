/*
 * Builds the CAB page from two cabinet slots bound to slot indices 0 and 1, and passes each
 * refresh on to both. It places them side by side on a 1504-wide design scaled by the page width,
 * over a faint grid drawn behind them.
 */
#include "ui/pages/CabPage.h"

#include "BinaryData.h"
#include "ui/Theme.h"

namespace tn::ui
{
CabPage::CabPage (TharnokeProcessor& p)
    : Page (p, 0.0f, 1248.0f, 0.0f, 3008.0f, BinaryData::page_dark_jpg, BinaryData::page_dark_jpgSize),
      slotA (p, 0),
      slotB (p, 1)
{
    addAndMakeVisible (slotA);
    addAndMakeVisible (slotB);
}

CabPage::~CabPage() = default;

void CabPage::refresh()
{
    slotA.refresh();
    slotB.refresh();
}

void CabPage::layoutControls()
{
    // For example, a page 752 pixels wide gives s = 0.5, so slot B starts at x = 380 and each slot
    // measures 360 by 300.
    const auto s = (float) getWidth() / 1504.0f;
    auto place = [s] (CabSlot& slot, float x)
    {
        slot.setBounds (juce::roundToInt (x * s), juce::roundToInt (12.0f * s), juce::roundToInt (720.0f * s),
                        juce::roundToInt (600.0f * s));
    };
    place (slotA, 24.0f);
    place (slotB, 760.0f);
}

void CabPage::drawBackground (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // A zero or negative width leaves no grid at all.
    const auto step = w / 48.0f;
    if (step <= 0.0f)
        return;

    // Square cells whatever the page's height.
    g.setColour (Theme::accent.withAlpha ((juce::uint8) 0x05));
    if (h > 0.0f)
        for (int i = 0; (float) i * step < w; ++i)
            g.fillRect (std::floor ((float) i * step), 0.0f, 1.0f, h);
    if (w > 0.0f)
        for (int i = 0; (float) i * step < h; ++i)
            g.fillRect (0.0f, std::floor ((float) i * step), w, 1.0f);
}
} // namespace tn::ui
