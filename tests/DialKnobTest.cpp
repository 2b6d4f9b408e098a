/*
 * Exercises DialKnob bound through setupDial to the fixture's processor parameters: label,
 * tooltip, range, value text, default resets, absolute and Shift drags, rebinding and the hover
 * callback. The paint tests read pixels through AccentProbe, which paints a dial with a white and
 * then a black accent and takes the brightness difference. Those tests check the value arc, the
 * amount dimming, the hover and press rings, and how capImageForSize sizes and keeps its copies of
 * the cap picture.
 */
#include "WidgetTestSupport.h"

#include "ui/DialKnob.h"
#include "ui/Theme.h"

#include <BinaryData.h>

using namespace widget_test;
using tn::ui::DialKnob;

namespace
{
// One knob and one parent are reused across bind calls within a test; attachment is handed to
// setupDial on each bind.
class DialKnobTest : public WidgetFixture
{
protected:
    void bind (const char* id, const juce::String& label = "GATE", const juce::String& tooltip = {})
    {
        tn::ui::detail::setupDial (knob, processor->parameters, id, label, attachment, parent, tooltip);
    }

    juce::Component parent;
    DialKnob knob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

// Angle runs clockwise from twelve o'clock with y pointing down: from (100, 100), radius 93 at
// angle 0 gives (100, 7), at π/2 gives (193, 100).
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}

/** How much of the accent reaches a pixel: the dial painted with a white and with a black accent. */
struct AccentProbe
{
    explicit AccentProbe (DialKnob& dial)
    {
        {
            ScopedColour accent (tn::ui::Theme::accent, juce::Colours::white);
            white = paintOver (dial);
        }
        ScopedColour accent (tn::ui::Theme::accent, juce::Colours::black);
        black = paintOver (dial);
    }

    // 0 where the accent does not reach the pixel, up to 255 where the pixel shows the accent
    // alone.
    int at (juce::Point<float> p) const { return brightness (white, p) - brightness (black, p); }

    juce::Image white, black;
};
} // namespace

TEST_F (DialKnobTest, SetupDialLabelsTheDialAndJoinsTheLabelAndTooltip)
{
    struct Case
    {
        const char* label;
        const char* tooltip;
        const char* expected;
    };
    // With a tooltip, the tooltip is joined after the label and a colon; an empty tooltip leaves
    // the label alone.
    for (const auto& c : { Case { "GATE", "threshold of the noise gate", "GATE: threshold of the noise gate" },
                           Case { "GATE", "", "GATE" } })
    {
        bind (tn::ParamId::gateThresh, c.label, c.tooltip);
        EXPECT_EQ (knob.getTooltip(), c.expected);
        EXPECT_EQ (knob.label, c.label);
        EXPECT_EQ (knob.getTitle(), c.label);
    }
    EXPECT_EQ (knob.getParentComponent(), &parent);
    EXPECT_TRUE (knob.isVisible());
    EXPECT_DOUBLE_EQ (knob.getMinimum(), -90.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), -20.0);

    // The pages print the value through the dial, in the parameter's own words.
    for (const auto& [value, text] : std::vector<std::pair<float, const char*>> { { -64.0f, "-64.0 dB" },
                                                                                 { -20.0f, "-20.0 dB" } })
    {
        // Setting the parameter moves the dial through the attachment; only positive values carry
        // a plus sign, as the 0 dB and +6 dB cases below show.
        set (tn::ParamId::gateThresh, value);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), text);
    }
    bind (tn::ParamId::output, "OUTPUT");
    set (tn::ParamId::output, 0.0f);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "0.0 dB");
    set (tn::ParamId::output, 6.0f);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "+6.0 dB");
}

TEST_F (DialKnobTest, DoubleClickAndAltClickReturnTheDefault)
{
    knob.setBounds (0, 0, 80, 80);
    bind (tn::ParamId::gateThresh);
    const juce::Point<float> centre (40.0f, 40.0f);

    // Each gesture starts from -30 and must bring the threshold back to its default, -64.
    const std::vector<std::pair<const char*, std::function<void()>>> gestures {
        { "double-click", [&] { knob.mouseDoubleClick (event (knob, centre)); } },
        { "alt-click",
          [&]
          {
              press (knob, centre, juce::ModifierKeys::altModifier);
              knob.mouseUp (event (knob, centre, juce::ModifierKeys::altModifier));
          } },
    };
    for (const auto& [name, gesture] : gestures)
    {
        set (tn::ParamId::gateThresh, -30.0f);
        ASSERT_NEAR (knob.getValue(), -30.0, 1.0e-3) << name;
        gesture();
        EXPECT_NEAR (get (tn::ParamId::gateThresh), -64.0f, 1.0e-3f) << name;
    }

    set (tn::ParamId::gateThresh, -30.0f);
    // A click without Alt leaves the value where it was, so the dial does not jump to the pointer.
    click (knob, centre);
    EXPECT_NEAR (get (tn::ParamId::gateThresh), -30.0f, 1.0e-3f) << "a plain click keeps the value";
}

TEST_F (DialKnobTest, DragIsAbsoluteOver240PixelsAndShiftDragIsFine)
{
    knob.setBounds (0, 0, 80, 80);
    bind (tn::ParamId::expander);
    const juce::Point<float> from (40.0f, 40.0f);
    // Four drag steps of up/4 px upward with the left button held, then a release without it.
    const auto drag = [&] (juce::ModifierKeys mods, float up)
    {
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        knob.mouseDown (event (knob, from, held));
        for (int i = 1; i <= 4; ++i)
            knob.mouseDrag (event (knob, from.translated (0.0f, -up * (float) i / 4.0f), held, from));
        knob.mouseUp (event (knob, from.translated (0.0f, -up), mods, from));
    };

    set (tn::ParamId::expander, 0.0f);
    drag ({}, 120.0f);
    // The expander starts at 0, so 120 px of a 240 px drag should land at 50.
    EXPECT_NEAR (get (tn::ParamId::expander), 50.0f, 0.5f) << "half of 240 px is half the travel";

    set (tn::ParamId::expander, 0.0f);
    drag (juce::ModifierKeys::shiftModifier, 120.0f);
    const auto fine = get (tn::ParamId::expander);
    EXPECT_GT (fine, 0.0f);
    // The same 120 px with Shift must move it, but by less than 10.
    EXPECT_LT (fine, 10.0f) << "Shift swaps to the slow velocity drag";
}

TEST_F (DialKnobTest, RebindingLeavesThePreviousParameterAlone)
{
    bind (tn::ParamId::gateThresh);
    set (tn::ParamId::gateThresh, -30.0f);
    bind (tn::ParamId::output, "OUTPUT");
    EXPECT_NEAR (get (tn::ParamId::gateThresh), -30.0f, 1.0e-3f);
    // -36 is the output parameter's minimum, so the knob took the new range.
    EXPECT_DOUBLE_EQ (knob.getMinimum(), -36.0);

    bind ("noSuchParameter", "NONE");
    set (tn::ParamId::output, 6.0f);
    EXPECT_NE (knob.getValue(), 6.0) << "an unknown ID binds nothing";
}

TEST_F (DialKnobTest, HoverCallbackReportsWhetherTheDialIsStillTouched)
{
    knob.setBounds (0, 0, 80, 80);
    std::vector<bool> reports;
    knob.onHover = [&] (DialKnob&, bool active) { reports.push_back (active); };
    const juce::Point<float> in (40.0f, 40.0f);

    knob.mouseEnter (event (knob, in));
    press (knob, in);
    knob.mouseExit (event (knob, in));
    // pressed outlives the exit while the button is held, which is why the exit still reports
    // true.
    EXPECT_TRUE (knob.pressed);
    knob.mouseUp (event (knob, in));
    EXPECT_EQ (reports, (std::vector<bool> { true, true, true, false })) << "enter, press, exit held, release";

    reports.clear();
    knob.mouseEnter (event (knob, in));
    press (knob, in);
    knob.mouseUp (event (knob, in));
    knob.mouseExit (event (knob, in));
    // Released over the dial it stays hovered, so the release reports true; the exit then reports
    // false.
    EXPECT_EQ (reports, (std::vector<bool> { true, true, true, false })) << "enter, press, release over, exit";
}

//==============================================================================
TEST (DialKnobPaint, ValueArcStartsAtTheReferenceAndCoversTheValueSideOnly)
{
    struct Case
    {
        bool bipolar;
        double value;
        bool left, right;
    };
    // Halfway along the sweep: a bipolar arc starts here, a unipolar one at startAngle.
    const auto mid = (DialKnob::startAngle + DialKnob::endAngle) * 0.5f;
    DialKnob dial;
    dial.setBounds (0, 0, 200, 200);
    dial.setRange (-1.0, 1.0, 0.1);
    const juce::Point<float> centre (100.0f, 100.0f);

    // A unipolar dial at its minimum shows no arc and at its maximum lights both sides. A bipolar
    // dial at 0 shows none, at 0.1 lights the right side only, and at -0.1 the left only.
    for (const auto& c : { Case { false, -1.0, false, false }, Case { false, 1.0, true, true },
                           Case { true, 0.0, false, false }, Case { true, 0.1, false, true },
                           Case { true, -0.1, true, false } })
    {
        dial.bipolar = c.bipolar;
        dial.setValue (c.value);
        const AccentProbe probe (dial);
        // Inside a one-step arc next to the centre, and well clear of it on the other side.
        const auto left = probe.at (onCircle (centre, 93.0f, c.bipolar ? mid - 0.15f : mid - 1.0f));
        const auto right = probe.at (onCircle (centre, 93.0f, c.bipolar ? mid + 0.15f : mid + 1.0f));
        EXPECT_EQ (left > 40, c.left) << c.bipolar << " " << c.value << " left " << left;
        EXPECT_EQ (right > 40, c.right) << c.bipolar << " " << c.value << " right " << right;
        EXPECT_LT (probe.at (onCircle (centre, 93.0f, c.bipolar ? mid - 0.45f : DialKnob::startAngle - 0.4f)), 3)
            << "nothing beyond the reference";
    }
}

TEST (DialKnobPaint, AmountDimsTheArcAndPointerAndVeilsTheCap)
{
    struct Case
    {
        float amount, arc, glow, pointer, veil;
    };
    DialKnob dial;
    dial.setBounds (0, 0, 200, 200);
    dial.setRange (0.0, 1.0, 0.0);
    dial.setValue (0.5); // pointer at twelve o'clock
    const juce::Point<float> centre (100.0f, 100.0f);
    const auto capDiameter = 158.0f;

    dial.amount = 1.0f;
    const auto bright = paintOver (dial);
    // Searches a 35 px disc around the centre for the brightest cap pixel at full amount, for the
    // veil checks below.
    auto brightest = centre; // the brightest spot of the cap inside the pointer's inner end
    for (int y = -35; y <= 35; ++y)
        for (int x = -35; x <= 35; ++x)
            if (x * x + y * y <= 35 * 35 && brightness (bright, centre.translated ((float) x, (float) y))
                                                > brightness (bright, brightest))
                brightest = centre.translated ((float) x, (float) y);
    ASSERT_GT (brightness (bright, brightest), 60) << "the cap picture shows";

    for (const auto& c : { Case { 0.35f, 0.5125f, 0.1025f, 0.077f, 0.325f }, Case { 1.0f, 1.0f, 0.2f, 0.22f, 0.0f } })
    {
        dial.amount = c.amount;
        const AccentProbe probe (dial);
        // For amount 0.35: 255·(0.1025·0.4875 + 0.5125) ≈ 143.4; for amount 1 the full 255.
        const auto arcExpected = 255.0f * (c.glow * (1.0f - c.arc) + c.arc);
        EXPECT_NEAR (probe.at (onCircle (centre, 93.0f, -1.0f)), arcExpected, 3.0f) << c.amount;
        // Amount 0.35 gives 255·0.077·0.675 ≈ 13.3: the pointer dimmed and then veiled.
        const auto pointerExpected = 255.0f * c.pointer * (1.0f - c.veil);
        // 0.35·158 ≈ 55.3 px above the centre, on the pointer at twelve o'clock.
        EXPECT_NEAR (probe.at (centre.translated (0.0f, -0.35f * capDiameter)), pointerExpected, 3.0f) << c.amount;

        const auto veiled = paintOver (dial);
        for (const auto p : { centre, brightest })
        {
            // The veil pulls brightness toward 3: at veil 0.325 a brightness of 100 gives
            // 100·0.675 + 0.975 ≈ 68.5.
            const auto expected = (float) brightness (bright, p) * (1.0f - c.veil) + 3.0f * c.veil;
            EXPECT_NEAR (brightness (veiled, p), expected, 2.5f) << c.amount;
        }
    }
}

TEST (DialKnobPaint, HoverAndPressRingsInBothStyles)
{
    DialKnob dial;
    // The centre sits at y 120, so the 104 px ring reaches y 224, inside the 240 px height.
    dial.setBounds (0, 0, 200, 240); // room below for the cap style's ring, 104 px out
    const juce::Point<float> centre (100.0f, 120.0f);
    struct Case
    {
        int style;
        bool hovered, pressed;
        float alpha;
        float radius;
    };
    // Style 1 rings at 83 px and style 0 at 104 px; alpha 0 means no ring.
    for (const auto& c : { Case { 1, false, false, 0.0f, 83.0f }, Case { 1, true, false, 0.3f, 83.0f },
                           Case { 1, true, true, 0.55f, 83.0f }, Case { 0, true, false, 0.3f, 104.0f },
                           Case { 0, false, true, 0.6f, 104.0f } })
    {
        dial.style = c.style;
        dial.hovered = c.hovered;
        dial.pressed = c.pressed;
        const AccentProbe probe (dial);
        // Below the centre, where neither the track nor the value arc runs.
        const auto lit = probe.at (centre.translated (0.0f, c.radius));
        if (c.alpha == 0.0f)
            EXPECT_LT (lit, 3);
        else
            EXPECT_GT (lit, 255.0f * c.alpha * 0.5f) << c.style << c.hovered << c.pressed;
    }
}

TEST (DialKnobPaint, CapPictureIsScaledDownOnlyAndNeverBelowEightPixels)
{
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::dial_png, BinaryData::dial_pngSize);
    ASSERT_TRUE (picture.isValid());
    // Sizes under 8 give 8 and sizes over the picture give its own width, so the picture is never
    // enlarged.
    for (const auto& [pixels, side] :
         std::vector<std::pair<int, int>> { { 0, 8 }, { 5, 8 }, { 57, 57 }, { 64, 64 }, { 5000, picture.getWidth() } })
    {
        const auto& cap = DialKnob::capImageForSize (pixels);
        EXPECT_EQ (cap.getWidth(), side) << pixels;
        EXPECT_EQ (cap.getHeight(), side) << pixels;
    }

    // The footer's and a page's dials painted in turn reuse their copies instead of rescaling at every change.
    const auto* small = DialKnob::capImageForSize (57).getPixelData();
    DialKnob::capImageForSize (90);
    EXPECT_EQ (DialKnob::capImageForSize (57).getPixelData(), small);
}
