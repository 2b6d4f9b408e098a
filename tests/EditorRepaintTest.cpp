// The editor painted tick by tick, only where each tick invalidated, must show the same picture as the editor
// painted whole: nothing that moves may be left out of the areas the pages, bars and layers repaint.

#include "UiTestSupport.h"

#include "ui/pages/AmpPage.h"

#include <gtest/gtest.h>

namespace
{
using EditorRepaintTest = ui_test::EditorFixture;

/** The editor painted with the kept images of the bars, the rail and the page all drawn anew first. */
juce::Image renderAfresh (TharnokeEditor& editor)
{
    for (auto* c : editor.getChildren())
        if (auto* kept = c->getCachedComponentImage())
            kept->invalidateAll();
    return ui_test::render (editor);
}
} // namespace

TEST_F (EditorRepaintTest, PaintingWhatEachTickInvalidatedShowsTheWholePicture)
{
    auto& editor = open();
    for (int page = 0; page < 4; ++page)
    {
        editor.showPage (page);
        play (60); // the page's own easing (the amp switching on) settles
        PaintedWindow window (editor);
        editor.repaint();
        window.paintPending();

        // Notes with onsets, so the glows, meters, particles and the grain all move; 40 ticks span one note.
        for (int i = 0; i < 40; ++i)
        {
            driver->tick (editor);
            window.paintPending();
        }

        auto fresh = renderAfresh (editor);
        if (page == 0)
        {
            // Left out: the amp page refreshes its bottom strip (the readouts under the meters) every fourth tick
            // only, and its meters repaint on a level change, not while only the held peak falls.
            auto& amp = dynamic_cast<tn::ui::AmpPage&> (editor.getPage (0));
            const auto bounds = amp.getBounds();
            for (const auto area : { bounds.withTop (bounds.getBottom() - bounds.getHeight() / 9 - 1),
                                     amp.inputMeter.getBounds() + bounds.getPosition(),
                                     amp.outputMeter.getBounds() + bounds.getPosition() })
            {
                window.surface.clear (area);
                fresh.clear (area);
            }
        }
        EXPECT_LE (ui_test::largestStep (window.surface, fresh), 2) << "page " << page;
    }
}

TEST_F (EditorRepaintTest, AQuietTickRepaintsOnlyTheParticles)
{
    auto& editor = open();
    editor.showPage (2);
    PaintedWindow window (editor);
    tick (60); // silence: the veil and the vignette settle

    auto area = 0;
    for (int i = 0; i < 12 && area == 0; ++i)
    {
        window.paintPending();
        const auto texture = editor.getGrainOverlay().textureIndex;
        tick();
        if (editor.getGrainOverlay().textureIndex != texture)
            continue; // the grain moved: the whole window repaints

        for (const auto& r : window.pending())
            area += r.getWidth() * r.getHeight();
    }
    EXPECT_GT (area, 0);
    EXPECT_LT (area, editor.getAtmosphere().getWidth() * editor.getAtmosphere().getHeight() / 4);
}

TEST_F (EditorRepaintTest, ThePageWithTheAtmosphereLaidOverInItsBufferEqualsTheLayersDrawnInTurn)
{
    // The shown page's buffer lays the atmosphere over the page itself. Kept in a plain image instead, with the
    // atmosphere drawing itself on top as a separate layer, the window must show the same picture.
    auto& editor = open();
    for (int page = 0; page < 4; ++page)
    {
        editor.showPage (page);
        play (25);
        const auto folded = ui_test::render (editor);
        const auto doubled = ui_test::render (editor, 2.0f); // kept at twice the size: not laid over

        auto& shown = editor.getPage (page);
        auto& atmosphere = editor.getAtmosphere();
        const auto foldedArea = atmosphere.foldedArea;
        shown.setCachedComponentImage (nullptr);
        shown.setBufferedToImage (true);
        atmosphere.foldedArea = {};
        const auto layered = ui_test::render (editor);
        EXPECT_LE (ui_test::largestStep (folded, layered), 2) << "page " << page;
        if (page == 0)
            EXPECT_LE (ui_test::largestStep (doubled, ui_test::render (editor, 2.0f)), 2);

        atmosphere.foldedArea = foldedArea;
        editor.showPage (page); // the page's own buffer again
    }
}
