#include "engine/dsp/ImpulseResponseReader.h"

#include "engine/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

bool ImpulseResponseReader::read (const juce::File& file, juce::AudioBuffer<float>& destination, double& sampleRate)
{
    if (! RegularFile::isRegular (file) || ! hasPlausibleChunks (file))
        return false;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return false;

    // Written so that NaN fails too.
    const double rate = reader->sampleRate;

    if (! (rate >= minimumSampleRate && rate <= maximumSampleRate))
        return false;

    if (reader->lengthInSamples < minimumLength || reader->numChannels > maximumFileChannels ||
        reader->bitsPerSample < minimumBitsPerSample || reader->bitsPerSample > maximumBitsPerSample)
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

bool ImpulseResponseReader::hasPlausibleChunks (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return true; // not ours to judge: the format reader refuses it

    const auto fileSize = in.getTotalLength();
    char magic[4] = {};

    if (in.read (magic, 4) != 4)
        return true;

    const bool riff = std::memcmp (magic, "RIFF", 4) == 0 || std::memcmp (magic, "RF64", 4) == 0;
    const bool aiff = std::memcmp (magic, "FORM", 4) == 0;

    if (! riff && ! aiff)
        return true;

    const char* sampleChunk = riff ? "data" : "SSND";
    juce::int64 rf64SampleBytes = -1;
    juce::int64 position = 12;

    while (position + 8 <= fileSize)
    {
        char id[4] = {};
        in.setPosition (position);

        if (in.read (id, 4) != 4)
            break;

        auto length = (juce::int64) (juce::uint32) (riff ? in.readInt() : in.readIntBigEndian());
        const auto body = position + 8;
        const bool isSampleChunk = std::memcmp (id, sampleChunk, 4) == 0;

        // RF64 keeps the true sample-data size in its ds64 chunk, after the 64-bit RIFF size.
        if (std::memcmp (id, "ds64", 4) == 0 && length >= 16)
        {
            in.setPosition (body + 8);
            rf64SampleBytes = in.readInt64();
        }

        if (isSampleChunk && length == 0xffffffff && rf64SampleBytes >= 0)
            length = rf64SampleBytes;

        // The sample data's stated size may be a placeholder: the sample reader bounds what it
        // reads, and the parser, like this walk, does not reach chunks past such a size.
        if (length > fileSize - body)
        {
            if (! isSampleChunk)
                return false;

            break;
        }

        position = body + length + (length & 1);
    }

    return true;
}
