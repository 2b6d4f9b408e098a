#pragma once

#include "ui/DialKnob.h"
#include "ui/EqGraph.h"
#include "ui/ModuleToggle.h"
#include "ui/pages/Page.h"

#include <array>
#include <memory>

namespace tn::ui
{
/** The POST-CAB EQ unit: the interactive graph over the output spectrum, the on switch and twelve
    dials grouped by band. Switched off, the graph fades, the dials dim and a veil covers the unit. */
class EqPage : public Page
{
public:
    explicit EqPage (TharnokeProcessor& processor);
    ~EqPage() override;

    void refresh() override;
    void layoutControls() override;
    void drawBackground (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    /** Centre of dial i in design pixels of the 1504-pixel-wide page: 104 apart, 30 more per group. */
    static float dialCentreX (int dial) noexcept;

    struct DialRow
    {
        const char* parameterId;
        const char* group;
        const char* kind;
        int column;
        bool bipolar;
        const char* tooltip;
    };

    static const std::array<DialRow, 12>& dialRows();

    EqGraph graph;
    ModuleToggle eqToggle;
    std::array<DialKnob, 12> dials;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 12> attachments;
    float fade = 1.0f;

private:
    float scale() const noexcept { return (float) getWidth() / 1504.0f; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPage)
};
} // namespace tn::ui
