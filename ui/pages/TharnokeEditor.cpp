/*
 * Builds the header, tab rail, footer, four pages, atmosphere and grain layers, and lays them out
 * on a 1600 × 800 design canvas scaled to the window. A single timer polls the processor: it eases
 * the accent colours toward the current voicing, refreshes section, preset, footer and page state,
 * feeds output level and onsets to the atmosphere, and advances the grain. The page choice and
 * window width are kept in processor.currentPage and processor.uiWidth and read back on
 * construction. Only the shown page carries a PageBuffer, and the atmosphere's obstacles and grain
 * hole are recomputed when the page, size or manual visibility changes.
 */
#include "ui/pages/TharnokeEditor.h"

#include "engine/TharnokeProcessor.h"
#include "ui/pages/AmpPage.h"
#include "ui/pages/CabPage.h"
#include "ui/pages/EqPage.h"
#include "ui/pages/HelpOverlay.h"
#include "ui/pages/PageBuffer.h"
#include "ui/pages/StudioPage.h"

#include <cmath>

namespace
{
constexpr int minimumWidth = 1000;
constexpr int maximumWidth = 3200;
constexpr float accentEase = 0.25f;
// channelDistance sums per-channel differences over 255, so 0.01 allows a total of 2 levels (2/255
// ≈ 0.008) but not 3 (≈ 0.012).
constexpr float accentSnapDistance = 0.01f;
// The grain advances every third tick, about every 99 ms at the 33 ms interval.
constexpr int grainTicks = 3;

float channelDistance (juce::Colour a, juce::Colour b)
{
    // The result runs from 0 for equal colours to 3 for black against white; alpha is ignored.
    return (float) (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                    + std::abs (a.getBlue() - b.getBlue()))
           / 255.0f;
}
} // namespace

TharnokeEditor::TharnokeEditor (TharnokeProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      fontCache (std::make_shared<juce::SharedResourcePointer<tn::ui::Theme::FontCache>>()),
      header (p),
      tabRail (p),
      footer (p)
{
    ampPage = std::make_unique<tn::ui::AmpPage> (p);
    studioPage = std::make_unique<tn::ui::StudioPage> (p);
    cabPage = std::make_unique<tn::ui::CabPage> (p);
    eqPage = std::make_unique<tn::ui::EqPage> (p);
    pages = { ampPage.get(), studioPage.get(), cabPage.get(), eqPage.get() };

    // Child order sets stacking: the bars and rail first, then the hidden pages, then the
    // atmosphere over them, with the grain added last so it sits on top.
    addAndMakeVisible (header);
    addAndMakeVisible (tabRail);
    addAndMakeVisible (footer);
    for (auto* page : pages)
    {
        page->analyser = &analyser;
        addChildComponent (page);
    }
    addAndMakeVisible (atmosphere);
    addAndMakeVisible (grainOverlay);

    // The atmosphere and the grain repaint everything beneath them many times a second: the bars and the shown
    // page are kept as images, so those repaints are blits and only what moved is drawn anew.
    header.setBufferedToImage (true);
    footer.setBufferedToImage (true);

    tabRail.onTabSelected = [this] (int index) { showPage (index); };
    header.onManual = [this] { toggleHelp(); };

    // A stored width below 1 means none was saved, so the 1600 design width is used; otherwise the
    // width is clamped to 1000..3200, and the height is always half the width.
    const auto width = processor.uiWidth < 1 ? designWidth : juce::jlimit (minimumWidth, maximumWidth, processor.uiWidth);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumWidth / 2, maximumWidth, maximumWidth / 2);
    getConstrainer()->setFixedAspectRatio (2.0);
    setSize (width, width / 2);
    // Set only after setSize, so the resized call made during construction does not write
    // processor.uiWidth.
    ready = true;

    // The stored page is clamped to a valid index and written back so the processor and the editor
    // agree.
    currentPage = juce::jlimit (0, 3, processor.currentPage);
    processor.currentPage = currentPage;
    showOnly (currentPage);

    startTimer (timerIntervalMs);
}

TharnokeEditor::~TharnokeEditor()
{
    // Stopping the timer here keeps a tick from reaching the pages and layers while members are
    // being destroyed.
    stopTimer();
}

//==============================================================================
void TharnokeEditor::paint (juce::Graphics& g)
{
    tn::ui::Theme::accent = processor.accentColour;
    tn::ui::Theme::highlight = processor.highlightColour;
    g.fillAll (tn::ui::Theme::background);
}

juce::Rectangle<int> TharnokeEditor::toWindow (float x, float y, float w, float h) const
{
    // Maps a rectangle in design units to window pixels by scaling it and adding the canvas
    // offset.
    return { juce::roundToInt (x * scale + (float) canvas.getX()), juce::roundToInt (y * scale + (float) canvas.getY()),
             juce::roundToInt (w * scale), juce::roundToInt (h * scale) };
}

void TharnokeEditor::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // For example, a 2000 × 900 window gives scale min(900/800, 2000/1600) = 1.125, so the canvas
    // is 1800 × 900 placed at x = 100.
    scale = juce::jmin (h / (float) designHeight, w / (float) designWidth);
    const auto x0 = (int) std::floor ((w - (float) designWidth * scale) / 2.0f);
    const auto y0 = (int) std::floor ((h - (float) designHeight * scale) / 2.0f);
    canvas = { x0, y0, juce::roundToInt ((float) designWidth * scale), juce::roundToInt ((float) designHeight * scale) };

    header.setBounds (toWindow (0.0f, 0.0f, 1600.0f, 64.0f));
    tabRail.setBounds (toWindow (0.0f, 64.0f, 96.0f, 624.0f));
    for (auto* page : pages)
        if (page != nullptr)
            page->setBounds (toWindow (96.0f, 64.0f, 1504.0f, 624.0f));
    atmosphere.setBounds (toWindow (0.0f, 64.0f, 1600.0f, 624.0f));

    // The footer runs from design y 688 down to the canvas's own bottom rather than going through
    // toWindow, so its height absorbs rounding and it meets the canvas edge exactly.
    const auto footerTop = juce::roundToInt (688.0f * scale + (float) y0);
    footer.setBounds (canvas.getX(), footerTop, canvas.getWidth(), canvas.getBottom() - footerTop);

    grainOverlay.setBounds (getLocalBounds());
    if (helpOverlay != nullptr)
        helpOverlay->setBounds (getLocalBounds());
    updateGrainHole();

    if (ready)
        processor.uiWidth = canvas.getWidth();

    if (pages[(size_t) currentPage] != nullptr)
        updateAtmosphereMask();
}

//==============================================================================
void TharnokeEditor::easeAccentColours()
{
    // The voicing parameter is rounded and clamped to 0..2 so it can index the colour tables.
    const auto voicing = juce::jlimit (
        0, 2, juce::roundToInt (processor.parameters.getRawParameterValue ("voicing")->load()));
    const auto accentTarget = tn::ui::Theme::accentByVoicing[(size_t) voicing];
    const auto highlightTarget = tn::ui::Theme::highlightByVoicing[(size_t) voicing];

    const auto before = processor.accentColour;
    // Each tick moves a quarter of the remaining way toward the target.
    const auto easedAccent = before.interpolatedWith (accentTarget, accentEase);
    const auto easedHighlight = processor.highlightColour.interpolatedWith (highlightTarget, accentEase);

    // The eased step can stall a few levels short of the target (8-bit rounding): then snap.
    const auto keepEasing = channelDistance (easedAccent, accentTarget) > accentSnapDistance && easedAccent != before;
    processor.accentColour = keepEasing ? easedAccent : accentTarget;
    // The highlight follows the accent's decision, so both reach their targets on the same tick.
    processor.highlightColour = keepEasing ? easedHighlight : highlightTarget;

    if (processor.accentColour != before)
    {
        tn::ui::Theme::accent = processor.accentColour;
        tn::ui::Theme::highlight = processor.highlightColour;
        for (auto* page : pages)
            page->invalidateBackground();
        // The bars and the rail are kept as images: they must redraw themselves, not just be blitted again.
        header.repaint();
        tabRail.repaint();
        footer.repaint();
        repaint();
    }
}

void TharnokeEditor::timerCallback()
{
    // Colours are eased first so anything repainted later in this tick already uses the new
    // accent.
    easeAccentColours();
    analyser.update (processor);
    tabRail.updateSectionStates();

    const auto pageBypassed = tabRail.isSectionBypassed (currentPage);
    // The bypass veil is drawn in paintOverChildren, so a change in the shown page's section state
    // needs a full repaint.
    if (pageBypassed != lastPageBypassed)
    {
        lastPageBypassed = pageBypassed;
        repaint();
    }

    header.updatePresetState();
    footer.update();
    pages[(size_t) currentPage]->refresh();

    const auto count = processor.onsetCounter.load();
    // No onset is reported on the first tick; the counter's value at that point becomes the
    // baseline instead.
    const auto onset = onsetSeen && count != lastOnsetCount;
    lastOnsetCount = count;
    onsetSeen = true;
    // Global bypass, the tuner or the open manual each put the atmosphere into its quiet state.
    const auto quiet = header.bypassed || processor.tunerOn.load() || isHelpShown();
    atmosphere.update (processor.outputPeak.load(), onset, quiet);

    updateGrainHole();
    if (++grainTick % grainTicks == 0)
    {
        grainOverlay.textureIndex = (grainOverlay.textureIndex + 1) % tn::ui::Theme::FontCache::numGrainTextures;
        grainOverlay.offsetY = grainOverlay.random.nextInt (256);
        grainOverlay.offsetX = grainOverlay.random.nextInt (256);
        grainOverlay.repaint();
    }

    if (header.bypassed != lastGlobalBypass)
    {
        lastGlobalBypass = header.bypassed;
        repaint();
    }
}

//==============================================================================
void TharnokeEditor::showPage (int index)
{
    index = juce::jlimit (0, 3, index);
    currentPage = index;
    processor.currentPage = index;
    showOnly (index);
}

void TharnokeEditor::showOnly (int index)
{
    for (int i = 0; i < (int) pages.size(); ++i)
    {
        auto& page = *pages[(size_t) i];
        page.setVisible (i == index);
        // Hidden pages keep no window-sized image; the shown one keeps the atmosphere laid over it.
        page.setCachedComponentImage (i == index ? new tn::ui::PageBuffer (page, atmosphere) : nullptr);
    }
    // Setting the rail's selection here also covers calls the rail did not start, such as the
    // constructor's.
    tabRail.selected = index;
    tabRail.repaint();
    updateAtmosphereMask();
}

void TharnokeEditor::updateAtmosphereMask()
{
    auto& page = *pages[(size_t) currentPage];
    // Page obstacles are in the page's own coordinates and get shifted into the atmosphere's. The
    // rail is added as well, since the atmosphere starts at design x 0 and spans it.
    const auto pageOffset = (page.getPosition() - atmosphere.getPosition()).toFloat();

    std::vector<juce::Rectangle<float>> obstacles;
    for (const auto& r : page.obstacleBounds())
        obstacles.push_back (r + pageOffset);
    obstacles.push_back ((tabRail.getBounds() - atmosphere.getPosition()).toFloat());

    atmosphere.obstacles = std::move (obstacles);
    atmosphere.foldedArea = page.getBounds() - atmosphere.getPosition();
    atmosphere.repaint();
}

//==============================================================================
bool TharnokeEditor::isHelpShown() const
{
    return helpOverlay != nullptr && helpOverlay->isVisible();
}

void TharnokeEditor::toggleHelp()
{
    showHelp (! isHelpShown());
}

void TharnokeEditor::showHelp (bool show)
{
    if (! show)
    {
        if (helpOverlay != nullptr)
            helpOverlay->setVisible (false);
        return;
    }

    if (helpOverlay == nullptr)
    {
        // The manual is created on first request; closing it only hides it, so the same instance
        // is reused.
        helpOverlay = std::make_unique<tn::ui::HelpOverlay>();
        helpOverlay->onClose = [this]
        {
            if (helpOverlay != nullptr)
                helpOverlay->setVisible (false);
        };
        addChildComponent (*helpOverlay);
    }

    helpOverlay->setBounds (getLocalBounds());
    helpOverlay->setVisible (true);
    // The manual comes to the front and takes focus, and then the grain is put back above it
    // without focus, so the grain stays the topmost layer.
    helpOverlay->toFront (true);
    grainOverlay.toFront (false);
    updateGrainHole();
    helpOverlay->grabKeyboardFocus();
}

void TharnokeEditor::updateGrainHole()
{
    // While nothing lies between them, the atmosphere draws the grain of its own area into its picture, so the
    // middle of the window is blended once rather than twice; the manual between them takes the grain back.
    auto* grainOver = isHelpShown() ? nullptr : &grainOverlay;
    const auto hole = grainOver != nullptr ? atmosphere.getBounds() : juce::Rectangle<int>();
    // This runs on every tick, so it returns early unless the arrangement changed, which spares
    // two repaints.
    if (atmosphere.grain == grainOver && grainOverlay.hole == hole)
        return;

    atmosphere.grain = grainOver;
    atmosphere.grainOrigin = atmosphere.getPosition() - grainOverlay.getPosition();
    grainOverlay.hole = hole;
    atmosphere.repaint();
    grainOverlay.repaint();
}

//==============================================================================
void TharnokeEditor::paintOverChildren (juce::Graphics& g)
{
    tn::ui::Theme::accent = processor.accentColour;
    tn::ui::Theme::highlight = processor.highlightColour;

    const auto manual = isHelpShown();
    const auto sectionOff = tabRail.isSectionBypassed (currentPage);
    const auto globalBypass = header.bypassed;
    const auto s = scale;

    // The section veil is skipped on the AMP page (index 0), while the manual is shown, and under
    // global bypass, which dims the canvas instead.
    if (! manual && sectionOff && ! globalBypass && currentPage != 0)
    {
        const auto pageBounds = pages[(size_t) currentPage]->getBounds().toFloat();
        g.setColour (juce::Colour (0x80030303));
        g.fillRect (pageBounds);

        // The message box is 420 × 46 design units and centred on the page; the title uses its top
        // 32 and the hint runs from 26 to its bottom.
        const auto box = juce::Rectangle<float> (420.0f * s, 46.0f * s).withCentre (pageBounds.getCentre());
        g.setColour (juce::Colour (0xf0080808));
        g.fillRect (box);
        g.setColour (tn::ui::Theme::alert);
        g.drawRect (box, 1.5f);

        g.setFont (tn::ui::Theme::monoFont (17.0f * s, 0.25f));
        g.drawText (tn::ui::TabRail::pageName (currentPage) + "  //  BYPASSED",
                    box.withHeight (juce::jmax (46.0f * s - 14.0f * s, 0.0f)), juce::Justification::centred, false);

        const auto hintTop = box.getY() + 26.0f * s;
        g.setFont (tn::ui::Theme::monoFont (10.0f * s, 0.2f));
        g.setColour (tn::ui::Theme::silver.withAlpha ((juce::uint8) 0xb2));
        g.drawText ("RIGHT-CLICK THE ICON TO ENGAGE",
                    juce::Rectangle<float> (box.getX(), hintTop, box.getWidth(),
                                            juce::jmax (box.getBottom() - hintTop, 0.0f)),
                    juce::Justification::centred, false);
    }
    else if (globalBypass && ! manual)
    {
        // m is the header's bottom measured from the canvas top and capped at the canvas height,
        // so the dimmed area covers everything below the header.
        const auto m = juce::jmin (canvas.getHeight(), header.getBottom() - canvas.getY());
        g.setColour (juce::Colour (0x80020202));
        g.fillRect (canvas.getX(), canvas.getY() + m, canvas.getWidth(), canvas.getHeight() - m);
    }
}
