#pragma once

// Whole-processor renders shared by the golden test and the CPU-level parity test: plucked bass notes through the
// processor in blocks of changing size, and the costliest chain's settings.

#include "engine/TharnokeProcessor.h"
#include "tests/TwoSecondResponse.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace processor_render
{
constexpr double rate = 48000.0;
constexpr int renderLength = 72000;
constexpr int preparedBlock = 512;
constexpr std::array<int, 6> blockCycle { 512, 67, 300, 1, 512, 256 };

/** Plucked bass notes with a sharp attack and decay, a little different on the right. */
inline juce::AudioBuffer<float> bassNotes()
{
    juce::AudioBuffer<float> x (2, renderLength);
    const double notes[] = { 41.2, 61.7, 82.4, 110.0, 55.0, 73.4 };
    for (int i = 0; i < renderLength; ++i)
    {
        const int note = i / 12000;
        const double t = (i % 12000) / rate;
        double v = 0.0;
        for (int h = 1; h <= 7; ++h)
            v += std::sin (2.0 * 3.141592653589793 * notes[note] * h * t) / h;
        const double envelope = std::exp (-t * 4.0) * std::min (1.0, t * 2000.0);
        x.setSample (0, i, (float) (0.6 * v * envelope));
        x.setSample (1, i, (float) (0.5 * v * envelope));
    }
    return x;
}

inline void set (TharnokeProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** Every unit on, `response` in both cabinet slots. */
inline void switchAllOn (TharnokeProcessor& p, const juce::File& response)
{
    for (auto* id : { "ampOn", "satOn", "cabOn", "cabBOn", "eqOn", "subOn", "subSplit", "expanderOn", "gateOn",
                      "limitOn" })
        set (p, id, 1.0f);
    set (p, "expander", 50.0f);
    for (int slot = 0; slot < 2; ++slot)
        ASSERT_TRUE (p.loadImpulseResponse (slot, response));
}

/** Every equaliser band and both filters away from neutral. */
inline void shapeEq (TharnokeProcessor& p)
{
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "eqHpf", 45.0f }, { "eqLpf", 7000.0f }, { "eqLowGain", 4.0f }, { "eqLmGain", -5.0f },
             { "eqHmGain", 6.0f }, { "eqHighGain", -3.0f } })
        set (p, id, value);
}

/** Renders bassNotes() in blocks of changing size, so block and sub-block edges fall everywhere. */
inline juce::AudioBuffer<float> render (const std::function<void (TharnokeProcessor&)>& configure)
{
    TharnokeProcessor processor;
    configure (processor);
    processor.setPlayConfigDetails (2, 2, rate, preparedBlock);
    processor.prepareToPlay (rate, preparedBlock);

    const auto input = bassNotes();
    juce::AudioBuffer<float> out (2, renderLength);
    juce::MidiBuffer midi;
    size_t cycle = 0;
    for (int start = 0; start < renderLength;)
    {
        const int n = std::min (blockCycle[cycle++ % blockCycle.size()], renderLength - start);
        juce::AudioBuffer<float> block (2, n);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, n);
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
        start += n;
    }
    return out;
}
} // namespace processor_render
