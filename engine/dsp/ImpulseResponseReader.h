#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Reads an impulse-response file chosen by the user: at most its first two channels and its
    first two seconds. The file comes from outside, so its header is checked before anything is
    allocated: a sample rate outside 8 kHz .. 768 kHz, fewer than 16 samples, an absurd channel
    count or samples that are not finite make the file unusable. */
class ImpulseResponseReader
{
public:
    ImpulseResponseReader() = delete;

    static constexpr int minimumLength = 16;
    static constexpr double maximumSeconds = 2.0;
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 768000.0;

    // More channels than any real recording would have: such a header is corrupt, and some
    // readers cannot step through frames that large.
    static constexpr unsigned int maximumFileChannels = 64;

    /** On success fills destination (1 or 2 channels) and sampleRate and returns true;
        otherwise returns false and leaves both untouched. */
    static bool read (const juce::File& file, juce::AudioBuffer<float>& destination, double& sampleRate);
};
