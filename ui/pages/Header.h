#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class TharnokeProcessor;

namespace tn::ui
{
/** Top bar: presets, global bypass and the manual button. */
class Header : public juce::Component
{
public:
    explicit Header (TharnokeProcessor& processor);
    ~Header() override;

    void paint (juce::Graphics&) override;

    /** Per-tick poll of the preset marker. */
    void updatePresetState();

    std::function<void()> onManual;
    /** The global bypass as last reported by its attachment. */
    bool bypassed = false;

private:
    TharnokeProcessor& processor;
    std::unique_ptr<juce::ParameterAttachment> bypassAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace tn::ui
