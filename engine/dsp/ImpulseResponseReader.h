#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Reads an impulse-response file chosen by the user: at most its first two channels and its
    first two seconds. The file comes from outside, so it is opened once, as a regular file, and
    checked before anything is allocated for it: a path that is not a regular file (a FIFO or a
    device), a sample rate outside 8 kHz .. 768 kHz, fewer than 16 frames, a frame layout no real
    recording has, a metadata chunk that claims more bytes than the file holds, or samples that are
    not finite make the file unusable. Only the frames the file really holds are read: a header
    that states more does not pad the response with silence. */
class ImpulseResponseReader
{
public:
    ImpulseResponseReader() = delete;

    static constexpr int minimumLength = 16;
    static constexpr double maximumSeconds = 2.0;
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 768000.0;

    // The WAV and AIFF readers step through the data in frames that must fit their 5760-byte
    // scratch buffer and must not be 0 bytes long; anything outside these limits is a corrupt header.
    static constexpr unsigned int maximumFileChannels = 64;
    static constexpr unsigned int minimumBitsPerSample = 8;
    static constexpr unsigned int maximumBitsPerSample = 64;

    /** On success fills destination (1 or 2 channels) and sampleRate and returns true;
        otherwise returns false and leaves both untouched. */
    static bool read (const juce::File& file, juce::AudioBuffer<float>& destination, double& sampleRate);

private:
    struct Header
    {
        bool usable = true;
        juce::int64 framesHeld = -1; // -1: not told by the chunks
    };

    /** Walks the chunks of a WAV (RIFF, RF64) or AIFF file as the format readers will, before they
        see it. Their parsers allocate each metadata chunk at its stated size, so a chunk other than
        the sample data may not claim more bytes than follow it in the file; and a channel count
        beyond maximumFileChannels is refused here, as the WAV reader builds its channel layout from
        it before anything else could check it. Also counts the whole frames of sample data that lie
        inside the file. Other formats pass, their frames not counted. */
    static Header checkHeader (juce::InputStream& in);
};
