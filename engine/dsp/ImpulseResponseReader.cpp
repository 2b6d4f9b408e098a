#include "engine/dsp/ImpulseResponseReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

bool ImpulseResponseReader::read (const juce::File& file, juce::AudioBuffer<float>& destination, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return false;

    // Written so that NaN fails too.
    const double rate = reader->sampleRate;

    if (! (rate >= minimumSampleRate && rate <= maximumSampleRate))
        return false;

    if (reader->lengthInSamples < minimumLength || reader->numChannels > maximumFileChannels)
        return false;

    // Bounded before allocating: at most two seconds at the highest accepted rate.
    const auto length = (int) std::min (reader->lengthInSamples, (juce::int64) std::trunc (maximumSeconds * rate));
    const int numChannels = juce::jlimit (1, 2, (int) reader->numChannels);

    juce::AudioBuffer<float> buffer (numChannels, length);
    buffer.clear();

    if (! reader->read (&buffer, 0, length, 0, true, numChannels == 2))
        return false;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);

        for (int i = 0; i < length; ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }

    destination = std::move (buffer);
    sampleRate = rate;
    return true;
}
