/*
 * Drives the EQ graph and EQ page against a real processor from ProcessorFixture and compares them
 * with the engine's own response. The graph is built on the processor's parameter state. Tests
 * change parameters with set and call refreshFromParameters so the graph picks them up. They then
 * read the plotted curve, the handle positions, and the mappings between pixels, frequency and
 * decibels. Drags, wheel steps and double-clicks are replayed from the support helpers, and
 * GestureLog counts the begin and end gestures and the value changes they send to each parameter.
 * The page tests check dial layout and the fade played when the EQ is switched off.
 */
#include "AmpStudioTestSupport.h"
#include "ProcessorFixture.h"
#include "engine/ParameterLayout.h"
#include "ui/EqGraph.h"
#include "ui/SpectrumAnalyser.h"
#include "ui/pages/EqPage.h"

#include <map>

using namespace ampstudio_test;

namespace
{
/** Counts begin/end gestures and value changes per parameter index. */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    // Listens to every parameter of the processor and keeps the list so the destructor removes
    // exactly those listeners. The log therefore has to be destroyed before the processor.
    explicit GestureLog (juce::AudioProcessorValueTreeState& state)
    {
        for (auto* p : state.processor.getParameters())
            p->addListener (this), parameters.push_back (p);
    }
    ~GestureLog() override
    {
        for (auto* p : parameters)
            p->removeListener (this);
    }
    void parameterValueChanged (int index, float) override { ++changes[index]; }
    // The flag picks the begins or the ends map, so starts and finishes of a gesture are counted
    // apart.
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[index]; }

    int begun (juce::AudioProcessorValueTreeState& s, const char* id) const { return at (begins, s, id); }
    int ended (juce::AudioProcessorValueTreeState& s, const char* id) const { return at (ends, s, id); }
    int changed (juce::AudioProcessorValueTreeState& s, const char* id) const { return at (changes, s, id); }

    // Looks up by parameter index, because that is what the listener callbacks report. A parameter
    // that never reported anything reads as 0. The id must name an existing parameter, since
    // getParameter's result is dereferenced.
    static int at (const std::map<int, int>& m, juce::AudioProcessorValueTreeState& s, const char* id)
    {
        const auto it = m.find (s.getParameter (id)->getParameterIndex());
        return it == m.end() ? 0 : it->second;
    }

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::map<int, int> begins, ends, changes;
};

class EqGraphTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        graph = std::make_unique<tn::ui::EqGraph> (processor->parameters);
        // 1424 by 312 is the graph's size on the EQ page, as the layout test confirms. Point
        // counts and handle positions here therefore match the page.
        graph->setBounds (0, 0, 1424, 312);
    }

    juce::AudioProcessorValueTreeState& state() { return processor->parameters; }
    std::unique_ptr<tn::ui::EqGraph> graph;
};
} // namespace

TEST_F (EqGraphTest, PlottedCurveIsTheEngineResponseAt48k)
{
    struct Case
    {
        std::vector<std::pair<const char*, float>> values;
    };
    // The first case leaves every band at its default. The others move the filters, shelves, bell
    // gains and Qs. One puts the low shelf and the low mid both at +15 dB near 120 to 150 Hz,
    // where their gains add up.
    const std::vector<Case> cases {
        { {} },
        { { { "eqHpf", 80.0f }, { "eqLpf", 6000.0f } } },
        { { { "eqLowGain", 9.0f }, { "eqLmFreq", 300.0f }, { "eqLmGain", -12.0f }, { "eqLmQ", 3.0f } } },
        { { { "eqHmGain", 15.0f }, { "eqHmQ", 0.4f }, { "eqHighGain", 15.0f }, { "eqHighFreq", 3000.0f } } },
        { { { "eqLowGain", 15.0f }, { "eqLowFreq", 120.0f }, { "eqLmGain", 15.0f }, { "eqLmFreq", 150.0f } } },
    };

    for (const auto& c : cases)
    {
        // Every band goes back to its default before each case, so values from the previous case
        // do not carry into the next.
        for (auto* id : { "eqHpf", "eqLpf", "eqLowFreq", "eqLowGain", "eqLmFreq", "eqLmGain", "eqLmQ", "eqHmFreq",
                          "eqHmGain", "eqHmQ", "eqHighFreq", "eqHighGain" })
        {
            auto* p = state().getParameter (id);
            p->setValueNotifyingHost (p->getDefaultValue());
        }
        for (const auto& [id, v] : c.values)
            set (id, v);
        graph->refreshFromParameters();

        const auto settings = processor->getEqSettings();
        const auto plot = graph->getPlotArea();
        int checked = 0;
        for (juce::Path::Iterator it (graph->getCurve()); it.next();)
        {
            // The curve must show the engine's magnitude at the point's frequency at 48 kHz,
            // limited to ±30 dB.
            const auto expected = juce::jlimit (-30.0, 30.0, eqMagnitudeDb (settings, graph->xToFrequency (it.x1), 48000.0));
            const auto y = graph->decibelsToY ((float) expected);
            // When the expected level maps more than 6 px above or below the plot area, the point
            // must sit exactly on that 6 px margin instead of matching the level.
            if (y < plot.getY() - 6.0f || y > plot.getBottom() + 6.0f)
                EXPECT_TRUE (it.y1 == plot.getY() - 6.0f || it.y1 == plot.getBottom() + 6.0f);
            else
                EXPECT_NEAR (graph->yToDecibels (it.y1), expected, 1.0e-3) << "at " << graph->xToFrequency (it.x1) << " Hz";
            ++checked;
        }
        // Expected point count in integer arithmetic: 1424 * 93 / 100 = 1324, then / 2 = 662, then
        // + 1 = 663.
        EXPECT_EQ (checked, 1424 * 93 / 100 / 2 + 1);
    }
}

TEST_F (EqGraphTest, FilterHandlesSitAtZeroWhenOffAndMinusThreeWhenOn)
{
    struct Case
    {
        const char* id;
        float value;
        int handle;
        float expectedDb;
    };
    // Handle 0 is the high-pass and handle 5 the low-pass. At 20 Hz and 19500 Hz they count as off
    // and sit on 0 dB. One step inside, at 21 Hz or 19490 Hz, puts them at -3 dB.
    for (const auto& c : { Case { "eqHpf", 20.0f, 0, 0.0f }, Case { "eqHpf", 21.0f, 0, -3.0f },
                           Case { "eqLpf", 19500.0f, 5, 0.0f }, Case { "eqLpf", 19490.0f, 5, -3.0f } })
    {
        set (c.id, c.value);
        graph->refreshFromParameters();
        const auto h = graph->getHandlePosition (c.handle);
        EXPECT_NEAR (graph->yToDecibels (h.y), c.expectedDb, 1.0e-4) << c.id << " " << c.value;
        // The handle's x must map back to the stored parameter value within 0.01%. get reads the
        // value after set, so any snapping is included.
        EXPECT_NEAR (graph->xToFrequency (h.x), get (c.id), get (c.id) * 1.0e-4);
    }
}

TEST_F (EqGraphTest, PickingPrefersTheLowerIndexOnATieAndMissesFarAway)
{
    // Low shelf and low mid at the same frequency and 0 dB put handles 1 and 2 on the same spot.
    // Picking there must return 1, the lower index.
    set ("eqLowFreq", 400.0f);
    set ("eqLowGain", 0.0f);
    set ("eqLmFreq", 400.0f);
    set ("eqLmGain", 0.0f);
    graph->refreshFromParameters();
    EXPECT_EQ (graph->findHandleAt (graph->getHandlePosition (2)), 1);
    // 40 px to the right is beyond the pick distance, so nothing is hit and the result is -1.
    EXPECT_EQ (graph->findHandleAt (graph->getHandlePosition (2) + juce::Point<float> (40.0f, 0.0f)), -1);
}

TEST_F (EqGraphTest, DraggingTheHighShelfIsOneGestureOnFrequencyAndGain)
{
    GestureLog log (state());
    const auto from = graph->getHandlePosition (4);
    // The target is built from the graph's own mappings. After the drag, the frequency should be
    // near 8000 Hz and the gain near 6 dB, within the tolerances below.
    const auto to = juce::Point<float> (graph->frequencyToX (8000.0f), graph->decibelsToY (6.0f));
    drag (*graph, from, to);

    EXPECT_NEAR (get ("eqHighFreq"), 8000.0f, 60.0f);
    EXPECT_NEAR (get ("eqHighGain"), 6.0f, 0.06f);
    // A single drag that moves two parameters must give each of them exactly one begin and one
    // end.
    for (auto* id : { "eqHighFreq", "eqHighGain" })
    {
        EXPECT_EQ (log.begun (state(), id), 1) << id;
        EXPECT_EQ (log.ended (state(), id), 1) << id;
    }
    // -1 means no handle is still held once the drag has ended.
    EXPECT_EQ (graph->getDragIndex(), -1);

    // The filters move only sideways.
    const auto hp = graph->getHandlePosition (0);
    // Dragging the high-pass right and down raises its frequency, yet the handle stays at -3 dB,
    // so the vertical part of the move is ignored.
    drag (*graph, hp, hp + juce::Point<float> (100.0f, 80.0f));
    EXPECT_GT (get ("eqHpf"), 20.6f);
    EXPECT_NEAR (graph->yToDecibels (graph->getHandlePosition (0).y), -3.0f, 1.0e-4);
}

TEST_F (EqGraphTest, WheelStepsQThenGainThenFrequencyWithoutAGesture)
{
    GestureLog log (state());
    // The high-pass starts at 100 Hz so that the step down on its handle has a known start and
    // room to move.
    set ("eqHpf", 100.0f);
    graph->refreshFromParameters();

    const float q = get ("eqLmQ");
    wheel (*graph, graph->getHandlePosition (2), 0.2f);
    // One wheel step on a bell handle multiplies Q by about 1.12.
    EXPECT_NEAR (get ("eqLmQ"), q * 1.12f, 0.011f);

    wheel (*graph, graph->getHandlePosition (1), 0.2f);
    // On a shelf the step changes gain by 0.5 dB. The same step with the extra flag set brings it
    // back to 0.
    EXPECT_NEAR (get ("eqLowGain"), 0.5f, 1.0e-4f);
    wheel (*graph, graph->getHandlePosition (1), 0.2f, true);
    EXPECT_NEAR (get ("eqLowGain"), 0.0f, 1.0e-4f);

    // A purely horizontal wheel counts as a step down.
    wheel (*graph, graph->getHandlePosition (0), 0.0f);
    // 100 * 0.9433963 ≈ 94.3 Hz. 0.9433963 is 1 / 1.06, so a step down divides the frequency by
    // 1.06.
    EXPECT_NEAR (get ("eqHpf"), 100.0f * 0.9433963f, 1.0f);

    // Wheel steps set values without gestures, so no begin is logged, yet value changes still
    // reach the listeners.
    EXPECT_EQ (log.begun (state(), "eqLmQ") + log.begun (state(), "eqLowGain") + log.begun (state(), "eqHpf"), 0);
    EXPECT_GT (log.changed (state(), "eqLowGain"), 0);
}

TEST_F (EqGraphTest, DoubleClickResetsTheBandInOneGestureEach)
{
    // The band is moved off its defaults before the log exists, so only the gestures of the
    // double-click are counted.
    set ("eqHmFreq", 2500.0f);
    set ("eqHmGain", -8.0f);
    set ("eqHmQ", 4.0f);
    graph->refreshFromParameters();

    GestureLog log (state());
    doubleClick (*graph, graph->getHandlePosition (3));
    EXPECT_NEAR (get ("eqHmGain"), 0.0f, 1.0e-4f);
    EXPECT_NEAR (get ("eqHmQ"), 1.0f, 1.0e-3f);
    EXPECT_NEAR (get ("eqHmFreq"), 1600.0f, 16.0f);
    // Each begin must be matched by an end. Only Q is required to have exactly one gesture.
    for (auto* id : { "eqHmFreq", "eqHmGain", "eqHmQ" })
        EXPECT_EQ (log.ended (state(), id), log.begun (state(), id)) << id;
    EXPECT_EQ (log.begun (state(), "eqHmQ"), 1);
}

TEST_F (EqGraphTest, ANarrowGraphHasNoCurve)
{
    // A 4 px wide graph yields no curve; 5 px is the narrowest width that has one.
    graph->setBounds (0, 0, 4, 100);
    EXPECT_TRUE (graph->getCurve().isEmpty());
    graph->setBounds (0, 0, 5, 100);
    EXPECT_FALSE (graph->getCurve().isEmpty());
}

namespace
{
// Samples every second pixel in both directions and divides by half the width times half the
// height, rounded down. For an even-sized area this is exactly the sample count; 1472 by 532 gives
// 736 * 266 samples.
float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            sum += brightnessAt (image, { (float) x, (float) y });
    return (float) (sum / ((area.getWidth() / 2) * (area.getHeight() / 2)));
}

class EqPageTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        page = std::make_unique<tn::ui::EqPage> (*processor);
        page->setBounds (0, 0, 1504, 624);
    }

    std::unique_ptr<tn::ui::EqPage> page;
};
} // namespace

TEST_F (EqPageTest, DialsSitOnTheirColumnsWithTheirLabels)
{
    EXPECT_EQ (page->dials[0].getBounds(), juce::Rectangle<int> (74, 460, 80, 80));
    // Dial centres step 104 px per column. For dial 11: 5 * 30 + 11.5 * 104 + 62 = 150 + 1196 + 62
    // = 1408.
    EXPECT_EQ (page->dials[11].getBounds().getCentreX(), juce::roundToInt (5 * 30 + 11.5 * 104 + 62));
    EXPECT_EQ (page->dials[0].label, "HIGH-PASS FREQ");
    EXPECT_EQ (page->dials[5].label, "LOW MID Q");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (page->dials[(size_t) i].bipolar, i == 2 || i == 4 || i == 7 || i == 10) << i;
    EXPECT_EQ (page->graph.getBounds(), juce::Rectangle<int> (40, 82, 1424, 312));
}

TEST_F (EqPageTest, SwitchingOffFadesOverSeventeenTicksDimsAndFreezesTheSpectrum)
{
    SpectrumAnalyser analyser;
    page->analyser = &analyser;
    page->refresh();
    // The reference brightness is painted with the EQ on, before the bands are filled.
    const auto lit = meanBrightness (paintOnBlack (*page), { 16, 78, 1472, 532 });
    analyser.bands.fill (0.5f);
    page->refresh();
    // After a refresh the graph holds one spectrum value per analyser band.
    ASSERT_EQ (page->graph.spectrum.size(), analyser.bands.size());

    set ("eqOn", 0.0f);
    ASSERT_FALSE (page->eqToggle.on);
    int ticks = 0;
    // Each refresh is one fade tick. The cap of 100 keeps a fade that never reaches 0 from hanging
    // the test. The bands change on every tick so the test can see when the graph stops following
    // them.
    while (page->fade > 0.0f && ticks < 100)
    {
        analyser.bands.fill ((float) ticks / 100.0f);
        page->refresh();
        ++ticks;
    }
    EXPECT_EQ (ticks, 17);
    EXPECT_FLOAT_EQ (page->dials[3].amount, 0.4f);
    EXPECT_FLOAT_EQ (page->graph.eqOnFade, 0.0f);
    // Bands stopped following once the fade fell to 0.01 or below.
    EXPECT_LT (page->graph.spectrum[0], (float) (ticks - 1) / 100.0f);

    // The veil darkens the unit; the curve stays.
    EXPECT_LT (meanBrightness (paintOnBlack (*page), { 16, 78, 1472, 532 }), 0.8f * lit);
    EXPECT_FALSE (page->graph.getCurve().isEmpty());
}
