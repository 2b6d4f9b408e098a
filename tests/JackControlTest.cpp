#include "AmpStudioTestSupport.h"

#include "engine/TharnokeProcessor.h"
#include "ui/JackControl.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ampstudio_test;

namespace
{
class JackControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TharnokeProcessor>();
        parameter = processor->parameters.getParameter ("inGain");
        jack = std::make_unique<tn::ui::JackControl> (*parameter);
        jack->setBounds (0, 0, 200, 200);
        jack->centre = { 100.0f, 100.0f };
        jack->radius = 40.0f;
    }

    void setNormalised (float v) { parameter->setValueNotifyingHost (v); }
    float gainDb() const { return processor->parameters.getRawParameterValue ("inGain")->load(); }

    /** A point on the arc at an angle in degrees clockwise from twelve o'clock. */
    juce::Point<float> onArc (float degrees) const
    {
        const auto a = juce::degreesToRadians (degrees);
        return { jack->centre.x + jack->radius * std::sin (a), jack->centre.y - jack->radius * std::cos (a) };
    }

    ui_test::ThemeResources theme;
    std::unique_ptr<TharnokeProcessor> processor;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<tn::ui::JackControl> jack;
};
} // namespace

TEST_F (JackControlTest, FollowsTheParameterFromTheStart)
{
    EXPECT_FLOAT_EQ (jack->value, 0.5f); // 0 dB sits in the middle of -24..+24
    setNormalised (0.75f);
    EXPECT_FLOAT_EQ (jack->value, 0.75f);

    tn::ui::JackControl late (*parameter);
    EXPECT_FLOAT_EQ (late.value, 0.75f);
}

TEST_F (JackControlTest, ArcRunsFromTwelveOClockToTheValue)
{
    // At the middle the dot stands at twelve and there is no value arc, only the dark track.
    auto image = paintOnBlack (*jack);
    EXPECT_GT (image.getPixelAt (100, 60).getRed(), 180); // the red dot
    EXPECT_LT (image.getPixelAt (100, 60).getGreen(), 90);
    EXPECT_LT (brightnessAt (image, onArc (315.0f)), 0.3f);

    // A quarter: the arc runs from 292.5 degrees up to twelve and nowhere else.
    setNormalised (0.25f);
    EXPECT_FLOAT_EQ (tn::ui::JackControl::angleForValue (jack->value), juce::degreesToRadians (292.5f));
    image = paintOnBlack (*jack);
    EXPECT_GT (brightnessAt (image, onArc (320.0f)), 0.8f);
    EXPECT_GT (brightnessAt (image, onArc (345.0f)), 0.8f);
    EXPECT_LT (brightnessAt (image, onArc (260.0f)), 0.3f);
    EXPECT_LT (brightnessAt (image, onArc (30.0f)), 0.3f);

    // Full travel: from twelve to the lower right.
    setNormalised (1.0f);
    image = paintOnBlack (*jack);
    EXPECT_GT (brightnessAt (image, onArc (90.0f)), 0.8f);
    EXPECT_LT (brightnessAt (image, onArc (300.0f)), 0.3f);
}

TEST_F (JackControlTest, DragUpRaisesAndShiftMakesItFiner)
{
    GestureCounter gestures;
    parameter->addListener (&gestures);

    drag (*jack, { 100.0f, 100.0f }, { 130.0f, -20.0f }); // 120 px up; sideways movement is ignored
    EXPECT_FLOAT_EQ (parameter->getValue(), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    drag (*jack, { 100.0f, 100.0f }, { 100.0f, -200.0f }); // further up stays at the top
    EXPECT_FLOAT_EQ (parameter->getValue(), 1.0f);

    setNormalised (0.5f);
    drag (*jack, { 100.0f, 100.0f }, { 100.0f, -20.0f }, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (parameter->getValue(), 0.6f, 1.0e-4f);
    EXPECT_NEAR (gainDb(), 4.8f, 1.0e-4f);

    drag (*jack, { 100.0f, 100.0f }, { 100.0f, 340.0f }); // 240 px down covers the whole range
    EXPECT_FLOAT_EQ (gainDb(), -24.0f);

    parameter->removeListener (&gestures);
}

TEST_F (JackControlTest, WheelStepsAndStopsAtTheEnds)
{
    struct Case
    {
        float start, deltaY;
        bool reversed;
        float expectedDb;
    };

    // A notch is 1/96 of the travel: 0.5 dB on the -24..+24 dB range.
    for (const auto& c : { Case { 0.5f, 0.1f, false, 0.5f }, Case { 0.5f, -0.1f, false, -0.5f },
                           Case { 0.5f, 0.1f, true, -0.5f }, Case { 0.5f, 0.0f, false, -0.5f },
                           Case { 0.0f, -0.1f, false, -24.0f }, Case { 1.0f, 0.1f, false, 24.0f } })
    {
        setNormalised (c.start);
        wheel (*jack, jack->centre, c.deltaY, c.reversed);
        EXPECT_NEAR (gainDb(), c.expectedDb, 1.0e-4f) << c.start << " " << c.deltaY;
    }
}

TEST_F (JackControlTest, TakesTheMouseOnlyNearTheJack)
{
    EXPECT_TRUE (jack->hitTest (100 + 54, 100));  // 1.35 radii
    EXPECT_FALSE (jack->hitTest (100 + 56, 100)); // 1.4 radii
    EXPECT_FALSE (jack->hitTest (100, 100 - 56));
    EXPECT_TRUE (jack->hitTest (100, 100));
}

TEST_F (JackControlTest, DoubleClickReturnsToTheDefaultInOneGesture)
{
    setNormalised (0.9f);
    GestureCounter gestures;
    parameter->addListener (&gestures);
    jack->mouseDoubleClick (ui_test::mouseEvent (*jack, jack->centre));
    EXPECT_FLOAT_EQ (gainDb(), 0.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    parameter->removeListener (&gestures);
}

TEST_F (JackControlTest, ReportsHoverAndDragStates)
{
    int calls = 0;
    jack->onStateChange = [&] { ++calls; };
    jack->mouseEnter (ui_test::mouseEvent (*jack, jack->centre));
    EXPECT_TRUE (jack->hovered);
    jack->mouseDown (ui_test::mouseEvent (*jack, jack->centre, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (jack->dragging);
    jack->mouseUp (ui_test::mouseEvent (*jack, jack->centre));
    jack->mouseExit (ui_test::mouseEvent (*jack, jack->centre));
    EXPECT_FALSE (jack->hovered);
    EXPECT_FALSE (jack->dragging);
    EXPECT_EQ (calls, 4);

    setNormalised (0.3f); // a parameter change alone is not a state change
    EXPECT_EQ (calls, 4);
}
