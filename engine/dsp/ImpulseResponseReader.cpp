#include "engine/dsp/ImpulseResponseReader.h"

#include "engine/RegularFile.h"
#include "engine/dsp/DecodedFrames.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

bool ImpulseResponseReader::read (const juce::File& file, juce::AudioBuffer<float>& destination, double& sampleRate)
{
    auto in = RegularFile::open (file);
    if (in == nullptr)
        return false;

    const auto header = checkHeader (*in);
    if (! header.usable)
        return false;

    // The compressed formats are counted by decoding, after the format reader has been chosen, from a second stream
    // over the same open file.
    const auto again = in->duplicate();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    in->setPosition (0);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (in)));

    if (reader == nullptr || again == nullptr)
        return false;

    // Written so that NaN fails too.
    const double rate = reader->sampleRate;

    if (! (rate >= minimumSampleRate && rate <= maximumSampleRate))
        return false;

    if (reader->numChannels > maximumFileChannels || reader->bitsPerSample < minimumBitsPerSample ||
        reader->bitsPerSample > maximumBitsPerSample)
        return false;

    // Bounded before allocating: at most two seconds at the highest accepted rate, and no more than the file holds.
    auto frames = std::min (reader->lengthInSamples, (juce::int64) std::trunc (maximumSeconds * rate));

    if (header.framesHeld >= 0)
        frames = std::min (frames, header.framesHeld);
    else if (reader->getFormatName() == juce::FlacAudioFormat().getFormatName())
        frames = DecodedFrames::flac (*again, frames);
    else if (reader->getFormatName() == juce::OggVorbisAudioFormat().getFormatName())
        frames = DecodedFrames::oggVorbis (*again, frames);

    if (frames < minimumLength)
        return false;

    const auto length = (int) frames;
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

ImpulseResponseReader::Header ImpulseResponseReader::checkHeader (juce::InputStream& in)
{
    Header header;
    const auto fileSize = in.getTotalLength();
    char magic[4] = {};

    in.setPosition (0);
    if (in.read (magic, 4) != 4)
        return header;

    const bool rf64 = std::memcmp (magic, "RF64", 4) == 0;
    const bool riff = rf64 || std::memcmp (magic, "RIFF", 4) == 0;
    const bool aiff = std::memcmp (magic, "FORM", 4) == 0;

    if (! riff && ! aiff)
        return header;

    const char* formatChunk = riff ? "fmt " : "COMM";
    const char* sampleChunk = riff ? "data" : "SSND";
    juce::int64 rf64SampleBytes = -1, sampleBytesHeld = -1;
    juce::int64 bytesPerFrame = 0; // as the reader works it out from the latest format chunk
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

        if (std::memcmp (id, formatChunk, 4) == 0)
        {
            // WAV: format tag, channels, rate, bytes a second, block align, bits. AIFF: channels, frames, bits.
            if (riff)
                in.skipNextBytes (2);

            const auto channels = (unsigned int) (juce::uint16) (riff ? in.readShort() : in.readShortBigEndian());

            if (channels > maximumFileChannels)
            {
                header.usable = false;
                return header;
            }

            if (riff)
            {
                const auto rate = in.readInt();
                const auto bytesPerSecond = in.readInt();
                in.skipNextBytes (2);
                const auto bits = (unsigned int) (juce::uint16) in.readShort();
                bytesPerFrame = bits > maximumBitsPerSample && rate != 0 ? bytesPerSecond / rate
                                                                         : (juce::int64) (channels * bits / 8);
            }
            else
            {
                in.skipNextBytes (4);
                bytesPerFrame = (juce::int64) ((channels * (unsigned int) (juce::uint16) in.readShortBigEndian()) >> 3);
            }
        }

        // RF64 keeps the true sample-data size in its ds64 chunk, after the 64-bit RIFF size.
        if (rf64 && std::memcmp (id, "ds64", 4) == 0 && length >= 16)
        {
            in.setPosition (body + 8);
            rf64SampleBytes = in.readInt64();
        }

        if (isSampleChunk)
        {
            if (rf64 && rf64SampleBytes >= 0)
                length = rf64SampleBytes;

            // AIFF's sound data starts after an offset field, a block size and the offset itself.
            auto start = body;
            if (aiff)
            {
                in.setPosition (body);
                start = body + 8 + in.readIntBigEndian();
            }

            sampleBytesHeld = juce::jmax ((juce::int64) 0, std::min (body + length, fileSize) - start);
        }

        // The sample data's stated size may be a placeholder: the sample reader bounds what it
        // reads, and the parser, like this walk, does not reach chunks past such a size.
        if (length > fileSize - body)
        {
            if (! isSampleChunk)
            {
                header.usable = false;
                return header;
            }

            break;
        }

        position = body + length + (length & 1);
    }

    if (sampleBytesHeld >= 0 && bytesPerFrame > 0)
        header.framesHeld = sampleBytesHeld / bytesPerFrame;

    return header;
}
