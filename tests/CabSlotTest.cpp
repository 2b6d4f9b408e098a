/*
 * Tests the cabinet page's two slots: their layout, the microphone drags in the front and side
 * views, inactive notices, the sweep animation, loading and clearing impulse response files, and
 * whether the plot repaints once a change reaches the engine. The fixture builds the page over a
 * prepared processor and sends mouse events straight to a slot, in slot coordinates. SlotScreen
 * acts like a window: it paints the slot once, then repaints only the regions its recorder saw
 * invalidated. Comparing that surface with a full new paint shows any region left stale. The last
 * test uses an unprepared processor and shows that the plot still draws a response.
 */
#include "AmpStudioTestSupport.h"
#include "PeerMouse.h"
#include "ProcessorFixture.h"
#include "TemporaryHome.h"
#include "engine/dsp/CabinetSimulation.h"
#include "tests/SameSamples.h"
#include "ui/pages/CabPage.h"

#include <cmath>

using namespace ampstudio_test;

namespace
{
class CabSlotTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare();
        page = std::make_unique<tn::ui::CabPage> (*processor);
        page->setBounds (0, 0, 1504, 624);
    }

    /** A mouse event in slot coordinates. */
    static void press (tn::ui::CabSlot& slot, juce::Point<float> at)
    {
        // The press position is also the down position, with the left button held.
        slot.mouseDown (mouseEvent (slot, at, at, juce::ModifierKeys::leftButtonModifier));
    }
    static void dragTo (tn::ui::CabSlot& slot, juce::Point<float> from, juce::Point<float> to)
    {
        // The drag flag is set and the press point stays the down position, so the slot sees one
        // continuous gesture from from.
        slot.mouseDrag (mouseEvent (slot, to, from, juce::ModifierKeys::leftButtonModifier, 1, true));
    }
    static void release (tn::ui::CabSlot& slot, juce::Point<float> at)
    {
        // A release carries no button modifier.
        slot.mouseUp (mouseEvent (slot, at, at));
    }

    std::unique_ptr<tn::ui::CabPage> page;
};

/** The slot as a window shows it: painted whole once, then only where it asked to be repainted. */
class SlotScreen
{
public:
    // The surface is painted before the recorder is attached, so it starts as the full first
    // paint.
    explicit SlotScreen (tn::ui::CabSlot& s) : slot (s), recorder (new RepaintRecorder (s)), surface (paintWhole (s))
    {
        slot.setCachedComponentImage (recorder); // owned by the slot
    }

    // Detaching with nullptr lets the slot dispose of the recorder it owns.
    ~SlotScreen() { slot.setCachedComponentImage (nullptr); }

    void paintPending() { recorder->paintPending (slot, surface, false); }

    static juce::Image paintWhole (tn::ui::CabSlot& slot)
    {
        juce::Image image (juce::Image::ARGB, slot.getWidth(), slot.getHeight(), true);
        juce::Graphics g (image);
        slot.paintEntireComponent (g, false);
        return image;
    }

    tn::ui::CabSlot& slot;
    RepaintRecorder* recorder;
    juce::Image surface;
};

/** The union of the two view areas, where the plot is drawn in IR mode (the slot is 720 wide). */
juce::Image plotArea (const juce::Image& slotImage)
{
    // createCopy detaches the pixels from the source image. Without it, a snapshot of the surface
    // would change as the surface is repainted.
    return slotImage.getClippedImage ({ 20, 64, 680, 316 }).createCopy();
}

/** The response's line runs across the plot: nearly every pixel column of the plot has a bright point. */
bool plotShowsAResponse (tn::ui::CabSlot& slot)
{
    // Checks 640 columns (x 40 to 679) between y 104 and 340. More than 600 of them must hold a
    // pixel brighter than 0.4.
    const auto image = paintOnBlack (slot);
    int litColumns = 0;
    for (int x = 40; x < 680; ++x)
    {
        bool lit = false;
        for (int y = 104; y <= 340 && ! lit; ++y)
            lit = brightnessAt (image, { (float) x, (float) y }) > 0.4f;
        litColumns += lit ? 1 : 0;
    }
    return litColumns > 600;
}

juce::File writeResponse (const juce::File& folder, int samples)
{
    // The file name is what the slot's label later starts with.
    auto file = folder.getChildFile ("Deep 4x10.wav");
    juce::AudioBuffer<float> response (1, samples);
    // A decaying cosine whose first sample is 1.0, so the response peaks in its first sample.
    for (int i = 0; i < samples; ++i)
        response.setSample (0, i, (float) (std::exp (-i / 200.0) * std::cos (i * 0.3)));

    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    juce::WavAudioFormat wav;
    // The writer takes over the released stream and finishes the file when it is destroyed, at the
    // end of this function.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.release(), 48000.0, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (response, 0, samples);
    return file;
}
} // namespace

TEST_F (CabSlotTest, SlotsTakeTheirPlacesAndScaleWithThePageWidth)
{
    EXPECT_EQ (page->slotA.getBounds(), juce::Rectangle<int> (24, 12, 720, 600));
    EXPECT_EQ (page->slotB.getBounds(), juce::Rectangle<int> (760, 12, 720, 600));
    // Bounds of the load button are relative to the slot.
    EXPECT_EQ (page->slotA.loadButton.getBounds(), juce::Rectangle<int> (468, 500, 136, 36));

    page->setBounds (0, 0, 3008, 1000);
    // The slots scale with the width only: at 3008 wide they are 1440 by 1200, although the page
    // is only 1000 tall.
    EXPECT_EQ (page->slotB.getBounds(), juce::Rectangle<int> (1520, 24, 1440, 1200));
}

TEST_F (CabSlotTest, OneRowEnclosuresStandLowerAndTheHornTakesTheTopOfTheGrille)
{
    auto& slot = page->slotA;
    set ("cabinet", 1.0f);
    const auto tall = slot.getCabinetBounds();
    EXPECT_NEAR (tall.getCentreY(), 222.0f, 1.0e-3f);
    set ("cabinet", 4.0f);
    // Cabinet 4 stands 0.08 × 316 ≈ 25.3 px lower than cabinet 1.
    EXPECT_NEAR (slot.getCabinetBounds().getCentreY(), 222.0f + 0.08f * 316.0f, 1.0e-3f);

    set ("cabinet", 3.0f);
    const auto cab = slot.getCabinetBounds();
    const auto layout = tn::ui::CabSlot::cabinetLayout (3);
    const auto grille = tn::ui::CabSlot::grilleOf (cab);
    const auto drivers = tn::ui::CabSlot::driverAreaOf (cab, layout);
    // The drivers take the bottom 80 % of the grille, which leaves the top fifth to the horn.
    EXPECT_NEAR (drivers.getHeight(), 0.8f * grille.getHeight(), 1.0e-3f);
    EXPECT_NEAR (drivers.getBottom(), grille.getBottom(), 1.0e-3f);
    // The miked driver is the first row's last one.
    EXPECT_GT (slot.getMicSpeakerBounds().getCentreX(), cab.getCentreX());
    EXPECT_LT (slot.getMicSpeakerBounds().getCentreY(), drivers.getCentreY());
}

TEST_F (CabSlotTest, APressInTheFrontViewMovesTheMicrophoneAtOnce)
{
    auto& slot = page->slotA;
    const auto b = slot.getMicSpeakerBounds();
    const auto radius = b.getWidth() / 2.0f;

    struct Case
    {
        float fractionOfRadius;
        float expected;
    };
    // Distance from the driver's centre maps to micPos: up to 0.11 of the radius gives 0, from
    // 0.89 gives 100, and in between it is linear, so 0.5 gives 0.39 / 0.78 × 100 = 50.
    for (const auto& c : { Case { 0.05f, 0.0f }, Case { 0.11f, 0.0f }, Case { 0.5f, (0.5f - 0.11f) / 0.78f * 100.0f },
                           Case { 0.89f, 100.0f }, Case { 0.95f, 100.0f } })
    {
        const auto at = b.getCentre() + juce::Point<float> (c.fractionOfRadius * radius, 0.0f);
        ASSERT_TRUE (slot.getFrontViewArea().contains (at));
        press (slot, at);
        // A press in the front view starts drag mode 1 and sets the position at once, before any
        // drag.
        EXPECT_EQ (slot.dragMode, 1);
        EXPECT_NEAR (get ("micPos"), c.expected, 0.5f) << c.fractionOfRadius;
        release (slot, at);
        EXPECT_EQ (slot.dragMode, 0);
    }
}

TEST_F (CabSlotTest, DistanceFollowsTheRulerAndClampsAtItsEnds)
{
    auto& slot = page->slotB;
    // Slot B takes drags only while the second cabinet is on.
    set ("cabBOn", 1.0f);
    const auto side = slot.getSideViewArea();
    const auto at = side.getCentre();

    press (slot, at);
    ASSERT_EQ (slot.dragMode, 2);
    dragTo (slot, at, { side.getRight() - 1.0f, at.y });
    // Distance grows towards the left of the side view: the right edge gives 0 and points far to
    // the left clamp at 100.
    EXPECT_FLOAT_EQ (get ("micDist2"), 0.0f);
    dragTo (slot, at, { side.getX() - 200.0f, at.y });
    EXPECT_FLOAT_EQ (get ("micDist2"), 100.0f);
    release (slot, at);
}

TEST_F (CabSlotTest, InactiveSlotsOrIrModeStartNoDragAndSayWhy)
{
    auto& a = page->slotA;
    auto& b = page->slotB;
    const auto front = b.getFrontViewArea().getCentre();

    set ("cabOn", 1.0f);
    set ("cabBOn", 0.0f);
    EXPECT_EQ (a.inactiveNotice(), "");
    EXPECT_EQ (b.inactiveNotice(), "SWITCH ON TO BLEND A SECOND CAB");
    // An inactive slot ignores both presses and hovering.
    press (b, front);
    EXPECT_EQ (b.dragMode, 0);
    b.mouseMove (mouseEvent (b, front, front));
    EXPECT_FALSE (b.hovering);

    set ("cabOn", 0.0f);
    EXPECT_EQ (a.inactiveNotice(), "CAB OFF  //  DIRECT AMP SIGNAL");
    EXPECT_EQ (b.inactiveNotice(), "CAB SECTION OFF");

    set ("cabOn", 1.0f);
    set ("cabMode", 1.0f);
    // In IR mode (cabMode 1), a press in the front view starts no drag either.
    press (a, front);
    EXPECT_EQ (a.dragMode, 0);
}

TEST_F (CabSlotTest, SweepRunsEveryPollAndWrapsAfterItsEnd)
{
    auto& slot = page->slotA;
    slot.refresh();
    EXPECT_NEAR (slot.sweepPhase, 0.012f, 1.0e-6f);
    // Each refresh advances the phase by 0.012. The loop stops when the phase wraps to zero or
    // below, and the bound of 200 keeps a stuck phase from looping forever.
    for (int i = 0; i < 200 && slot.sweepPhase > 0.0f; ++i)
        slot.refresh();
    EXPECT_FLOAT_EQ (slot.sweepPhase, -0.1f);
}

TEST_F (CabSlotTest, LoadingAndClearingAFileSwitchTheModeAndTheLabel)
{
    TemporaryHome home;
    auto& slot = page->slotA;
    slot.refresh();
    set ("cabMode", 1.0f);
    EXPECT_EQ (processor->getImpulseResponseLabel (0).toUpperCase(), "NO IR LOADED");
    set ("cabMode", 0.0f);

    const auto file = writeResponse (home.getFolder(), 4800);
    ASSERT_TRUE (processor->loadImpulseResponse (0, file));
    // Loading a file switches the slot to IR mode.
    EXPECT_FLOAT_EQ (get ("cabMode"), 1.0f);
    slot.refresh();
    EXPECT_TRUE (slot.lastLabel.startsWith ("Deep 4x10")) << slot.lastLabel;
    // The label ends in 1 after a load and in 0 after a clear, following cabMode.
    EXPECT_TRUE (slot.lastLabel.endsWith ("1"));

    // The plot shows the response: its first column is at the peak, near the plot's top.
    const auto image = paintOnBlack (slot);
    const auto plotTop = juce::Rectangle<float> (40.0f, 104.0f, 640.0f, 236.0f);
    float brightest = 0.0f;
    for (int y = (int) plotTop.getY() - 3; y < (int) plotTop.getY() + 4; ++y)
        brightest = juce::jmax (brightest, brightnessAt (image, { plotTop.getX() + 2.0f, (float) y }));
    // The plot's first column sits at the response's peak, near the top of the plot.
    EXPECT_GT (brightest, 0.5f);

    slot.onClearIrClicked();
    EXPECT_FLOAT_EQ (get ("cabMode"), 0.0f);
    slot.refresh();
    EXPECT_TRUE (slot.lastLabel.endsWith ("0"));
}

TEST_F (CabSlotTest, AMissingFileRestoredFromAStateReadsNotFound)
{
    juce::ValueTree tree ("THARNOKESTATE");
    tree.setProperty ("irPath", "/nowhere/at/all/Missing Cab.wav", nullptr);
    // A path that cannot be found restores a label of "NOT FOUND: " followed by the file's base
    // name.
    processor->restoreImpulseResponses (tree);
    page->slotA.refresh();
    EXPECT_TRUE (page->slotA.lastLabel.startsWith ("NOT FOUND: Missing Cab")) << page->slotA.lastLabel;
}

TEST_F (CabSlotTest, TheIrPlotShowsTheNewResponseOnceTheEngineHasBuiltIt)
{
    auto& slot = page->slotA;
    set ("cabMode", 1.0f);
    processor->timerCallback();
    SlotScreen screen (slot);
    slot.refresh();
    // The surface is brought up to date before the first change, so each change starts from a
    // screen that matches the slot.
    screen.paintPending();

    const std::pair<const char*, float> changes[] = { { "speaker", 3.0f }, { "cabinet", 4.0f }, { "mic", 5.0f },
                                                      { "micPos", 90.0f }, { "micDist", 80.0f } };
    for (const auto& [id, value] : changes)
    {
        // Failures are labelled with the parameter that changed.
        SCOPED_TRACE (id);
        const auto before = plotArea (screen.surface);

        // The editor's tick sees the parameter before the processor's timer hands it to the engine.
        set (id, value);
        slot.refresh();
        screen.paintPending();
        // The engine builds the new response only here, after the first refresh has already seen
        // the parameter. The plot must be invalidated again when the built response arrives.
        processor->timerCallback();
        for (int tick = 0; tick < 3; ++tick)
        {
            slot.refresh();
            screen.paintPending();
        }

        const auto current = plotArea (SlotScreen::paintWhole (slot));
        EXPECT_FALSE (ui_test::sameImages (current, before)); // the change shows at all
        // Every region that changed must have been asked to repaint, so the partly repainted
        // surface matches a full paint.
        EXPECT_TRUE (ui_test::sameImages (plotArea (screen.surface), current));
    }
}

TEST_F (CabSlotTest, HoverEndsWhenTheMouseLeavesTheSlot)
{
    auto& slot = page->slotA;
    // PeerMouse drives the mouse through the page's peer, so entering and leaving are seen as a
    // window would see them.
    ui_test::PeerMouse mouse (*page);
    for (const auto& over : { slot.getFrontViewArea().getCentre(), slot.getSideViewArea().getCentre() })
    {
        mouse.moveTo (slot, over);
        ASSERT_TRUE (slot.hovering);
        // The counter is attached only after hovering began, so it counts only the repaints caused
        // by leaving.
        auto& repaints = RepaintCounter::attach (slot);
        mouse.moveTo (*page, { -30.0f, (float) slot.getBounds().getCentreY() }); // off the window, straight out
        EXPECT_FALSE (slot.hovering);
        EXPECT_GT (repaints.count, 0); // the microphone's glow dims again
        // Detaching releases the counter the slot owns before the next pass attaches a new one.
        slot.setCachedComponentImage (nullptr);
    }
}

// No audio device: the processor is never prepared, and the plot still shows what the slot would play.
TEST (CabSlotWithoutDevice, ThePlotShowsTheResponseTheSlotWouldPlay)
{
    TemporaryHome home;
    TharnokeProcessor processor;
    tn::ui::CabPage page (processor);
    page.setBounds (0, 0, 1504, 624);
    auto& slot = page.slotA;
    const auto& engine = processor.cabinets[0];
    // Converts a plain value to the parameter's 0..1 range and sets it as the host would.
    const auto set = [&processor] (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };

    // IR mode without a file: the models' response, at the default rate, following a model change.
    set ("cabMode", 1.0f);
    set ("speaker", 2.0f);
    processor.timerCallback();
    slot.refresh();
    EXPECT_TRUE (plotShowsAResponse (slot));
    // Without a file, the engine holds the response synthesised from the slot's settings at 48000
    // Hz, and the plot draws that response.
    EXPECT_TRUE (sameSamples (engine.copyImpulseResponse(),
                              CabinetSimulation::synthesiseImpulseResponse (processor.getCabinetSettings (0), 48000.0)));

    // A loaded file.
    ASSERT_TRUE (processor.loadImpulseResponse (0, writeResponse (home.getFolder(), 4800)));
    slot.refresh();
    EXPECT_TRUE (plotShowsAResponse (slot));
    // With a file, the engine's copy equals the loaded response.
    EXPECT_TRUE (sameSamples (engine.copyImpulseResponse(), engine.getLoadedImpulseResponse()));

    // Only drawn: nothing was prepared or handed to an audio thread.
    EXPECT_FALSE (engine.isPrepared());
    EXPECT_FALSE (engine.isResponsePending());
}
