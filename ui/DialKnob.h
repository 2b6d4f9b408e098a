#pragma once

#include "ui/PaintsPastBounds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tn::ui
{
/** The rotary control of every continuous parameter: JUCE's slider behaviour with a painted knob cap, an optional
    track and glowing value arc, a hover ring and a dimming veil. Captions and value texts are drawn by the page. */
class DialKnob : public juce::Slider,
                 public PaintsPastBounds
{
public:
    DialKnob();
    ~DialKnob() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::Rectangle<int> paintedArea() const override;

    /** Called with true when the mouse enters or presses, and with the remaining hover/press state otherwise. */
    std::function<void (DialKnob&, bool active)> onHover;
    juce::String label;
    bool bipolar = false;
    int style = 1; // 1 = ring (track, value arc, cap), 0 = cap only
    bool hovered = false;
    bool pressed = false;
    float amount = 1.0f; // 0..1 brightness; below 0.999 the dial is veiled

    // 270 degrees of travel through twelve o'clock, clockwise from the lower left.
    static constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
    static constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;

    /** The pointer angle of the current value, clockwise from twelve o'clock. */
    float currentAngle();

    void paintRingStyle (juce::Graphics& g);
    void paintCapStyle (juce::Graphics& g);

    /** Shadow, rotated cap picture, pointer line and veil, centred on centre. */
    static void drawCap (juce::Graphics& g, juce::Point<float> centre, float diameter, float angle, float amount);

    /** The cap picture reduced to the wanted pixel size (never enlarged, at least 8), shared by all dials. */
    static const juce::Image& capImageForSize (int pixels);

private:
    /** Everything the painted look depends on, so a kept picture of it is reused only while it still holds. */
    struct Look
    {
        int width = 0, height = 0, style = 0;
        float angle = 0.0f, amount = 0.0f;
        bool hovered = false, pressed = false, bipolar = false;
        juce::uint32 accent = 0;

        bool operator== (const Look& o) const noexcept
        {
            return width == o.width && height == o.height && style == o.style && angle == o.angle
                   && amount == o.amount && hovered == o.hovered && pressed == o.pressed && bipolar == o.bipolar
                   && accent == o.accent;
        }
        bool operator!= (const Look& o) const noexcept { return ! operator== (o); }
    };

    // The dial as last painted, with everything it reaches beyond its bounds: parents repaint the glows and
    // meters around dials many times a second, and blitting this is far cheaper than drawing the cap again.
    juce::Image picture;
    Look pictureLook;

    void paintLook (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialKnob)
};

namespace detail
{
/** Repaints the parent when it still exists (the pages draw the dial captions and value texts). */
void repaintDialParent (const juce::Component::SafePointer<juce::Component>& parent);

/** Labels the dial, gives it its tooltip ("LABEL: tooltip"), adds it to the parent, binds it to the parameter and
    makes the parent repaint when the dial is touched or moves. */
void setupDial (DialKnob& knob, juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                const juce::String& label,
                std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                juce::Component& parent, const juce::String& tooltip);
} // namespace detail
} // namespace tn::ui
