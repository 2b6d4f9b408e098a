#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tn::ui
{
/** A push button drawn entirely by its owner's painter; clicks on release inside. The owner sets the cursor and
    the accessibility title. */
class ArtButton : public juce::Component
{
public:
    ArtButton();
    ~ArtButton() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick;
    std::function<void (juce::Graphics&, juce::Rectangle<float> bounds, bool hovered)> painter;
    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtButton)
};
} // namespace tn::ui
