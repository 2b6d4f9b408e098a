/*
 * Test fixture that makes a fresh processor for each test and sets its parameters in their own
 * units. prepare sets the bus layout and rate and then calls prepareToPlay, and it records the
 * block size that reprepare reuses. bypassChainUnits switches every chain unit off and zeroes both
 * gains before reprepare, so tests start from a settled, pass-through chain.
 */
#pragma once

#include "engine/TharnokeProcessor.h"

#include <gtest/gtest.h>

#include <memory>

/** A prepared processor with helpers to set parameters in their own units and run blocks. */
class ProcessorFixture : public ::testing::Test
{
protected:
    void SetUp() override { processor = std::make_unique<TharnokeProcessor>(); }

    void prepare (double sampleRate = 48000.0, int blockSize = 512, int inputs = 2, int outputs = 2)
    {
        /* The channel layout and rate are set before prepareToPlay so the processor prepares with
           them. */
        processor->setPlayConfigDetails (inputs, outputs, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        /* Remembered for reprepare, which takes the rate from the processor itself. */
        preparedBlockSize = blockSize;
    }

    /** Prepares again with the current parameters, so every switch ramp starts at rest. */
    void reprepare() { processor->prepareToPlay (processor->sampleRate, preparedBlockSize); }

    void set (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        /* The plain value is converted to the normalised range first. The ASSERT above returns
           only from this helper, so a test whose parameter ID is unknown still runs on. */
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float get (const char* id) const
    {
        return processor->parameters.getRawParameterValue (id)->load();
    }

    /** Everything between the gate and the output passes straight through. */
    void bypassChainUnits()
    {
        for (auto* id : { "ampOn", "cabOn", "eqOn", "satOn", "subOn", "expanderOn", "gateOn", "limitOn" })
            set (id, 0.0f);
        set ("inGain", 0.0f);
        set ("output", 0.0f);
        /* Reprepared so the switches just made start at rest instead of ramping. */
        reprepare();
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    static juce::AudioBuffer<float> constant (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> b (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
        return b;
    }

    static juce::AudioBuffer<float> sine (int channels, int samples, float amplitude, double hz, double sampleRate,
                                          int startSample = 0)
    {
        juce::AudioBuffer<float> b (channels, samples);
        for (int i = 0; i < samples; ++i)
        {
            /* startSample offsets the phase so consecutive buffers join into one continuous sine. */
            const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (i + startSample)
                                                         / sampleRate);
            for (int c = 0; c < channels; ++c)
                b.setSample (c, i, v);
        }
        return b;
    }

    std::unique_ptr<TharnokeProcessor> processor;
    int preparedBlockSize = 512;
};
