#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TharnokeProcessor;

namespace tn::ui
{
/** Bottom bar: gate, output, expander, tuner and donation. */
class Footer : public juce::Component
{
public:
    explicit Footer (TharnokeProcessor& processor);
    ~Footer() override;

    void paint (juce::Graphics&) override;

    /** Per-tick poll of the meters and the tuner. */
    void update();

private:
    TharnokeProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footer)
};
} // namespace tn::ui
