#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class TharnokeProcessor;

namespace tn::ui
{
/** The vertical page selector on the left: four tabs (AMP, STUDIO, CAB, EQ). A left click shows the tab's page, a
    right click switches the tab's section on or off; a section that is off carries a BYPASS tag. */
class TabRail : public juce::Component
{
public:
    static constexpr int numTabs = 4;

    explicit TabRail (TharnokeProcessor& processor);
    ~TabRail() override;

    /** The tab under p, or -1 outside the four cells. */
    int tabAt (juce::Point<float> p) const;
    juce::Rectangle<float> getTabBounds (int index) const;

    static juce::String sectionParameterId (int index);
    static juce::String pageName (int index);
    bool isSectionBypassed (int index) const;

    /** Flips the tab's section parameter as one complete gesture. */
    void toggleSection (int index);

    /** Per-tick poll: repaints when a section was switched from elsewhere. */
    void updateSectionStates();

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void (int)> onTabSelected;
    std::array<juce::Image, numTabs> icons;
    int selected = 0;
    int hovered = -1;

private:
    TharnokeProcessor* processor;
    std::array<bool, numTabs> sectionOff {};

    float unit() const noexcept { return (float) getWidth() / 96.0f; }
    float cellHeight() const noexcept { return 118.0f * unit(); }
    float cellTop (int index) const noexcept;
    juce::Rectangle<float> iconBox (int index) const;
    void paintTab (juce::Graphics& g, int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabRail)
};
} // namespace tn::ui
