// The editor painted tick by tick, only where each tick invalidated, must show the same picture as the editor
// painted whole: nothing that moves may be left out of the areas the pages, bars and layers repaint.

#include "PeerMouse.h"
#include "UiTestSupport.h"

#include "ui/pages/AmpPage.h"
#include "ui/pages/CabPage.h"
#include "ui/pages/EqPage.h"
#include "ui/pages/StudioPage.h"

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

/** The window painted whole from freshly drawn kept images, so no earlier fault is carried along. */
void paintAfresh (TharnokeEditor& editor, PaintedWindow& window)
{
    for (auto* c : editor.getChildren())
        if (auto* kept = c->getCachedComponentImage())
            kept->invalidateAll();
    editor.repaint();
    window.paintPending();
}

juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().toFloat().getCentre();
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

TEST_F (EditorRepaintTest, AValueChangedWithoutAudioRepaintsEverythingThatShowsIt)
{
    // Without audio nothing animates, so only what the change itself invalidates is drawn anew: the controls'
    // value texts, tags and glows that reach past their bounds, and the read-outs the pages and bars draw.
    auto& editor = open();
    PaintedWindow window (editor);
    ui_test::PeerMouse mouse (window.window);
    auto& amp = dynamic_cast<tn::ui::AmpPage&> (editor.getPage (0));
    auto& studio = dynamic_cast<tn::ui::StudioPage&> (editor.getPage (1));
    auto& cab = dynamic_cast<tn::ui::CabPage&> (editor.getPage (2));
    auto& eq = dynamic_cast<tn::ui::EqPage&> (editor.getPage (3));
    auto& footer = editor.getFooter();
    auto& header = editor.getHeader();
    auto& rest = editor.getTabRail(); // where the mouse waits between cases: a stretch of the rail with no tab
    const juce::Point<float> restAt (4.0f, (float) rest.getHeight() - 4.0f);

    enum Gesture
    {
        wheel,
        drag,
        click,
        host // the value set from outside (the host, a preset), the mouse resting elsewhere
    };
    struct Case
    {
        const char* name;
        int page;
        juce::Component* control;
        juce::Point<float> at;
        Gesture gesture;
        juce::Point<float> by = {};
    };

    const auto jack = amp.inputJack.centre;
    const juce::Point<float> subLine (studio.subFrequencyToX (get ("subXover")), studio.subPlotArea().getCentreY());
    const auto& speaker = cab.slotA.speakerSelector;
    const Case cases[] = {
        { "amp INPUT jack, wheel", 0, &amp.inputJack, jack, wheel },
        { "amp INPUT jack, drag", 0, &amp.inputJack, jack, drag, { 0.0f, -30.0f } },
        { "amp input gain from the host", 0, &amp, {}, host },
        { "amp DRIVE knob, wheel", 0, &amp.dials[1], centreOf (amp.dials[1]), wheel },
        { "amp LIMIT, click", 0, &amp.limitButton, centreOf (amp.limitButton), click },
        { "amp input lock, click", 0, &amp.inputLockButton, centreOf (amp.inputLockButton), click },
        { "amp limiter lock, click", 0, &amp.limitLockButton, centreOf (amp.limitLockButton), click },
        { "studio SUB LEVEL, wheel", 1, &studio.subLevelDial, centreOf (studio.subLevelDial), wheel },
        { "studio sub crossover line, drag", 1, &studio, subLine, drag, { 40.0f, 0.0f } },
        { "studio PHASE INV, click", 1, &studio.phaseButton, centreOf (studio.phaseButton), click },
        { "cab MIC POSITION, wheel", 2, &cab.slotA.micPositionDial, centreOf (cab.slotA.micPositionDial), wheel },
        { "cab speaker, click", 2, &cab.slotA.speakerSelector,
          { (float) speaker.getWidth() - 4.0f, (float) speaker.getHeight() / 2.0f }, click },
        { "EQ LOW GAIN, wheel", 3, &eq.dials[2], centreOf (eq.dials[2]), wheel },
        { "EQ switch, click", 3, &eq.eqToggle, centreOf (eq.eqToggle), click },
        { "footer GATE, wheel", 0, &footer.gateDial, centreOf (footer.gateDial), wheel },
        { "footer OUTPUT, wheel", 0, &footer.outputDial, centreOf (footer.outputDial), wheel },
        { "footer SMART EXPANDER, wheel", 0, &footer.expanderDial, centreOf (footer.expanderDial), wheel },
        { "footer gate switch, click", 0, &footer.gateToggle, centreOf (footer.gateToggle), click },
        { "header next preset, click", 0, &header.nextButton, centreOf (header.nextButton), click },
        { "header bypass, click", 0, &header.bypassButton, centreOf (header.bypassButton), click },
    };

    auto shown = -1;
    for (const auto& c : cases)
    {
        mouse.moveTo (rest, restAt);
        if (c.page != shown)
        {
            editor.showPage (c.page);
            tick (60); // the page's own easing settles
            shown = c.page;
        }
        tick (2);
        paintAfresh (editor, window);

        // The mouse comes to the control first and the window shows it touched, as a user's would.
        if (c.gesture != host)
        {
            mouse.moveTo (*c.control, c.at);
            window.paintPending();
            tick();
            window.paintPending();
        }

        switch (c.gesture)
        {
            case wheel: mouse.wheel (*c.control, c.at); break;
            case click: mouse.click (*c.control, c.at); break;
            case host: set ("inGain", get ("inGain") + 3.5f); break;
            case drag:
                // Held while the picture is compared: the release repaints the touched control anew.
                mouse.press (*c.control, c.at);
                window.paintPending();
                for (int step = 1; step <= 3; ++step)
                {
                    mouse.dragTo (*c.control, c.at + c.by * ((float) step / 3.0f));
                    window.paintPending();
                }
                break;
        }
        window.paintPending();
        tick();
        window.paintPending();

        EXPECT_LE (ui_test::largestStep (window.surface, renderAfresh (editor)), 2) << c.name;
        if (c.gesture == drag)
            mouse.release (*c.control, c.at + c.by);
    }
}
