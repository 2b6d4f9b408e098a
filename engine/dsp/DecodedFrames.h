#pragma once

#include <juce_core/juce_core.h>

/** Counts the frames a FLAC or Ogg Vorbis stream really decodes to. Their headers state a length before any frame,
    a file cut short does not hold it, and the format readers fill what they cannot decode with silence. Each count
    decodes as the format reader does and stops where it would: at the end of the stream, at the first frame that
    gives nothing, or at maxFrames. The stream is read from its start; its position is left anywhere. */
class DecodedFrames
{
public:
    DecodedFrames() = delete;

    static juce::int64 flac (juce::InputStream& in, juce::int64 maxFrames);
    static juce::int64 oggVorbis (juce::InputStream& in, juce::int64 maxFrames);
};
