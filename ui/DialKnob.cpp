/*
 * Paints a rotary slider as a rotating cap picture, with an optional track and value arc, a hover
 * ring and a dimming veil, and binds such dials to parameters. paint keeps a picture of the dial
 * and its overhang, keyed on a Look of everything the drawing depends on. It redraws that picture
 * only when the Look differs, and uses it only at one pixel per unit. All dials share the cap's
 * scaled pictures through capImageForSize. The mouse handlers keep hovered and pressed current and
 * report through onHover, which setupDial turns into a repaint of the parent.
 */
#include "ui/DialKnob.h"

#include "ui/Theme.h"

#include <BinaryData.h>

#include <array>

namespace tn::ui
{
namespace
{
constexpr float trackRadius = 0.93f;   // of R, the track and value arc
constexpr float angleTolerance = 0.01f; // radians: closer to the reference than this, no value arc
const juce::Colour trackColour { 0xff1c1b1a };
const juce::Colour veilColour { 0xff030303 };

juce::Colour withAlpha (juce::Colour c, float alpha) { return c.withAlpha (Theme::alphaByte (alpha)); }

juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}

juce::Path arcPath (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return p;
}

juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

void drawRing (juce::Graphics& g, juce::Point<float> centre, float diameter, float thickness, float alpha)
{
    if (alpha <= 0.0f)
        return;
    g.setColour (withAlpha (Theme::accent, alpha));
    g.drawEllipse (circle (centre, diameter), thickness);
}
} // namespace

DialKnob::DialKnob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Stopping at the ends keeps the pointer from wrapping from the end of travel back to the
    // start.
    setRotaryParameters (startAngle, endAngle, true);
    setMouseDragSensitivity (240);
    // A plain drag is absolute; Shift swaps to JUCE's velocity drag for fine moves.
    setVelocityModeParameters (0.6, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    setScrollWheelEnabled (true);
    setPaintingIsUnclipped (true); // glow, shadow and rings reach past the bounds
}

DialKnob::~DialKnob() = default;

//==============================================================================
void DialKnob::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    if (onHover)
        onHover (*this, true);
    repaint();
    juce::Slider::mouseEnter (e);
}

void DialKnob::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    // Leaving during a drag still reports active, since pressed stays true until mouseUp.
    if (onHover)
        onHover (*this, pressed);
    repaint();
    juce::Slider::mouseExit (e);
}

void DialKnob::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    if (onHover)
        onHover (*this, true);
    juce::Slider::mouseDown (e);
    repaint();
}

void DialKnob::mouseUp (const juce::MouseEvent& e)
{
    // pressed is cleared first, so the report below is simply whether the mouse is still over the
    // dial.
    pressed = false;
    juce::Slider::mouseUp (e);
    if (onHover)
        onHover (*this, hovered || pressed);
    repaint();
}

//==============================================================================
float DialKnob::currentAngle()
{
    // The proportion follows the slider's skew; proportion 0.5 gives 1.25π + 0.75π = 2π, straight
    // up.
    const auto p = (float) valueToProportionOfLength (getValue());
    return startAngle + p * (endAngle - startAngle);
}

// For a 60 by 40 dial the area reaches 60 / 4 + 2 = 17 pixels past each edge.
juce::Rectangle<int> DialKnob::paintedArea() const
{
    // Nothing drawn here reaches farther than a fifth of the dial's size beyond its bounds (the cap's shadow).
    return getLocalBounds().expanded (juce::jmax (getWidth(), getHeight()) / 4 + 2);
}

void DialKnob::paint (juce::Graphics& g)
{
    // Painting is unclipped, so a parent repainting areas whose bounds merely span the dial calls this too.
    const auto area = paintedArea();
    if (! g.clipRegionIntersects (area))
        return;

    // The kept picture holds one pixel per unit, so at any other scale the dial is drawn directly
    // instead.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        paintLook (g);
        return;
    }

    // Angle and amount are compared exactly, so any change of value, however small, redraws the
    // picture.
    const Look look { getWidth(), getHeight(), style, currentAngle(), amount, hovered, pressed, bipolar,
                      Theme::accent.getARGB() };
    if (! picture.isValid() || picture.getBounds() != area.withZeroOrigin() || look != pictureLook)
    {
        // A new image is made only when the size changes; otherwise the old pixels are cleared,
        // since painting blends over what is already there.
        if (picture.getBounds() != area.withZeroOrigin())
            picture = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        else
            picture.clear (picture.getBounds());

        juce::Graphics pictureGraphics (picture);
        // The picture's top-left is the area's top-left: with a 17-pixel overhang, local (0, 0)
        // lands at (17, 17) in the picture.
        pictureGraphics.setOrigin (-area.getPosition());
        paintLook (pictureGraphics);
        pictureLook = look;
    }
    g.drawImageAt (picture, area.getX(), area.getY());
}

void DialKnob::paintLook (juce::Graphics& g)
{
    if (style != 0)
        paintRingStyle (g);
    else
        paintCapStyle (g);
}

void DialKnob::paintRingStyle (juce::Graphics& g)
{
    const auto c = getLocalBounds().toFloat().getCentre();
    const auto radius = (float) juce::jmin (getWidth(), getHeight()) * 0.5f;
    const auto arcRadius = trackRadius * radius;
    const auto angle = currentAngle();

    g.setColour (trackColour);
    g.strokePath (arcPath (c, arcRadius, startAngle, endAngle), roundStroke (0.07f * radius));

    // A bipolar dial measures from the middle of travel (2π, twelve o'clock), the others from the
    // start.
    const auto reference = bipolar ? (startAngle + endAngle) * 0.5f : startAngle;
    // Within 0.01 radians of its reference no arc is drawn; otherwise the arc runs from the
    // smaller angle to the larger, so it works on either side of a bipolar centre.
    if (std::abs (angle - reference) > angleTolerance)
    {
        const auto arc = arcPath (c, arcRadius, juce::jmin (angle, reference), juce::jmax (angle, reference));
        // Opacity runs from 0.25 at amount 0 to 1 at amount 1; a wide, faint stroke under a thin
        // full one gives the glow.
        const auto a = 0.25f + 0.75f * amount;
        g.setColour (withAlpha (Theme::accent, 0.2f * a));
        g.strokePath (arc, roundStroke (0.18f * radius));
        g.setColour (withAlpha (Theme::accent, a));
        g.strokePath (arc, roundStroke (0.065f * radius));
    }

    // The cap (diameter 1.58 R) fits inside the track, whose diameter is 1.86 R.
    drawCap (g, c, 1.58f * radius, angle, amount);
    drawRing (g, c, 1.66f * radius, 1.2f, pressed ? 0.55f : (hovered ? 0.3f : 0.0f));
}

void DialKnob::paintCapStyle (juce::Graphics& g)
{
    const auto c = getLocalBounds().toFloat().getCentre();
    const auto size = (float) juce::jmin (getWidth(), getHeight());

    drawCap (g, c, size, currentAngle(), amount);
    drawRing (g, c, 1.04f * size, juce::jmax (0.02f * size, 1.0f), pressed ? 0.6f : (hovered ? 0.3f : 0.0f));
}

//==============================================================================
void DialKnob::drawCap (juce::Graphics& g, juce::Point<float> centre, float diameter, float angle, float amount)
{
    const auto shadowCentre = centre.translated (0.0f, 0.06f * diameter);
    // The shadow sits 6% of the diameter lower; the gradient's radius of 0.62 diameter equals the
    // ellipse's radius, so it fades out exactly at the edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0xb2), shadowCentre,
                                             juce::Colours::transparentBlack,
                                             shadowCentre.translated (0.62f * diameter, 0.0f), true));
    g.fillEllipse (circle (shadowCentre, 1.24f * diameter));

    // Asks for the cap in physical pixels, never fewer than logical ones: a 40-unit cap at scale 2
    // asks for 80.
    const auto scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const auto& cap = capImageForSize (juce::roundToInt (scale * diameter));
    if (cap.isValid())
    {
        const auto n = (float) cap.getWidth();
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Centres the picture on the origin, scales it to the diameter, turns it by the value
        // angle and moves it to centre.
        g.drawImageTransformed (cap, juce::AffineTransform::translation (-0.5f * n, -0.5f * n)
                                         .scaled (diameter / n)
                                         .rotated (angle)
                                         .translated (centre));
    }

    // Unit vector of the pointer: angle 0 gives (0, -1), straight up; the line spans 0.3 to 0.4 of
    // the diameter from the centre.
    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    g.setColour (withAlpha (Theme::accent, 0.22f * amount));
    g.drawLine ({ centre + direction * (0.3f * diameter), centre + direction * (0.4f * diameter) },
                0.06f * diameter);

    if (amount < 0.999f)
    {
        // The veil deepens as amount falls, up to half opacity at amount 0.
        g.setColour (withAlpha (veilColour, 0.5f * (1.0f - amount)));
        g.fillEllipse (circle (centre, 0.97f * diameter));
    }
}

const juce::Image& DialKnob::capImageForSize (int pixels)
{
    // Loaded once for all dials; when it is invalid it is returned as is, and drawCap then draws
    // no cap.
    static const juce::Image picture = juce::ImageCache::getFromMemory (BinaryData::dial_png,
                                                                        BinaryData::dial_pngSize);
    // A few sizes are kept, so the footer's and a page's dials painted in turn do not rescale on every paint
    // (about 2 ms each). Replaced in turn when a new size comes.
    static std::array<juce::Image, 4> scaled;
    static size_t nextToReplace = 0;

    if (! picture.isValid())
        return picture;

    // Clamps to at least 8 and at most the source width: with a 512-pixel source, 80 stays 80, 600
    // becomes 512 and 5 becomes 8.
    const auto side = pixels < 8 ? 8 : juce::jmin (juce::jmax (picture.getWidth(), 8), pixels);
    for (const auto& copy : scaled)
        if (copy.isValid() && copy.getWidth() == side)
            return copy;

    // The slots are overwritten in turn, so a fifth distinct size replaces the oldest; a returned
    // reference holds only until its slot is reused.
    auto& slot = scaled[nextToReplace];
    nextToReplace = (nextToReplace + 1) % scaled.size();
    slot = Theme::downscaleImage (picture, side, side);
    return slot;
}

//==============================================================================
namespace detail
{
void repaintDialParent (const juce::Component::SafePointer<juce::Component>& parent)
{
    if (auto* p = parent.getComponent())
        p->repaint();
}

void setupDial (DialKnob& knob, juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                const juce::String& label,
                std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                juce::Component& parent, const juce::String& tooltip)
{
    knob.label = label;
    knob.setTitle (label);
    knob.setTooltip (tooltip.isNotEmpty() ? label + ": " + tooltip : label);
    parent.addAndMakeVisible (knob);

    // The old binding goes first, so the new parameter's initial value is never written into the old one.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, knob);

    // Double-click returns to the parameter's default, converted from its normalised form to the
    // slider's plain value; an unknown id sets nothing.
    if (auto* parameter = state.getParameter (parameterId))
        knob.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

    // The handlers hold a SafePointer, so a parent deleted before the dial is simply not
    // repainted; both replace any handlers set before.
    const juce::Component::SafePointer<juce::Component> safeParent (&parent);
    knob.onHover = [safeParent] (DialKnob&, bool) { repaintDialParent (safeParent); };
    knob.onValueChange = [safeParent] { repaintDialParent (safeParent); };
}
} // namespace detail
} // namespace tn::ui
