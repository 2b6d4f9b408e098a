#pragma once

#include "ui/PaintsPastBounds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tn::ui
{
/** A small push, latching or padlock button, optionally bound to a bool parameter. A progress above 0 lights it
    and shows "LISTEN" with a bar (the auto-gain measurement). */
class MiniButton : public juce::Component,
                   public PaintsPastBounds
{
public:
    enum Kind
    {
        push = 0,
        toggle = 1,
        lock = 2
    };

    /** The parameter may be null: the button then only calls onClick. */
    MiniButton (Kind kind, juce::RangedAudioParameter* parameter, juce::String label);
    ~MiniButton() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Repaints the button with its glow, which reaches past the bounds; the owner calls it after changing
        progress or amount. */
    void repaintPainted();

    /** The bounds and the lit glow. */
    juce::Rectangle<int> paintedArea() const override;

    std::function<void()> onClick;
    /** Called after every change of the bound value, whoever made it: the owner repaints its read-outs of it. */
    std::function<void()> onChange;
    float progress = 0.0f; // 0..1, shown while above 0
    float amount = 1.0f;   // 0..1 brightness of the lit state
    Kind kind;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::String label;
    bool on = false;
    bool hovered = false;

private:
    struct Glow
    {
        juce::Point<float> centre;
        float radius;
    };
    /** Where the lit glow is drawn. */
    Glow glow() const;

    void paintButton (juce::Graphics& g);
    void paintLock (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniButton)
};
} // namespace tn::ui
