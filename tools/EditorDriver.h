#pragma once

#include "engine/TharnokeProcessor.h"
#include "ui/pages/TharnokeEditor.h"

#include <cmath>

/** Plays a repeating plucked bass note through a prepared processor and ticks an editor as its timer would, so
    meters, the analyser and the atmosphere have something to show. Used by the snapshot tool, the editor
    benchmark and the interface tests. All buffers are sized at construction. */
class EditorDriver
{
public:
    explicit EditorDriver (TharnokeProcessor& p, double rate = 48000.0, int block = 512)
        : processor (p), sampleRate (rate), blockSize (block), buffer (2, block)
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Runs about `samples` samples of the note through the processor in whole blocks. */
    void feed (int samples)
    {
        for (int done = 0; done < samples; done += blockSize)
        {
            fillBlock();
            processor.processBlock (buffer, midi);
        }
    }

    /** The audio of one 33 ms timer period, then the editor's tick. */
    void tick (TharnokeEditor& editor)
    {
        feed ((int) (sampleRate * TharnokeEditor::timerIntervalMs / 1000.0));
        editor.timerCallback();
    }

    /** Every block of the note, pre-filled, so the audio thread path can be run without any allocation. */
    void fillBlock() noexcept
    {
        constexpr double noteHz = 55.0;
        constexpr double noteSeconds = 0.6;
        const auto noteLength = (int) (noteSeconds * sampleRate);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) (position % noteLength) / sampleRate;
            const auto envelope = std::exp (-t * 4.0) * 0.45;
            auto v = 0.0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin (juce::MathConstants<double>::twoPi * noteHz * h * t) / (h * h);
            const auto sample = (float) (v * envelope);
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
            ++position;
        }
    }

    TharnokeProcessor& processor;
    const double sampleRate;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long long position = 0;
};
