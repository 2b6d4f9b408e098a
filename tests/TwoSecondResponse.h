#pragma once

// A long cabinet response for the whole-processor tests (ProcessorRender.h) and benchmarks; free of the test
// framework, so the benchmarks take it too.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

/** Writes a decaying stereo noise response of two seconds at 48 kHz, the same on every run, to `file`. */
inline juce::File writeTwoSecondResponse (const juce::File& file)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> ir (2, (int) (2.0 * rate));
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ir.getNumSamples(); ++i)
            ir.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-3.0f * (float) i / (float) rate));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (auto writer = std::unique_ptr<juce::AudioFormatWriter> (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0)))
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    }
    return file;
}
