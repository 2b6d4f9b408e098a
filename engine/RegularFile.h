#pragma once

#include <juce_core/juce_core.h>

/** Files named from outside (an impulse response, a preset, a saved state) are opened only when they are regular
    files. File::existsAsFile is true for a FIFO and a device too: opening a FIFO blocks until something writes to
    it, and a device such as /dev/zero never ends. */
class RegularFile
{
public:
    RegularFile() = delete;

    /** True when the path, after following links, names a regular file. */
    static bool isRegular (const juce::File& file);

    /** Reads the whole of a regular file into data; false for anything else, when it cannot be read or when it holds
        more than maxBytes. */
    static bool read (const juce::File& file, juce::MemoryBlock& data, size_t maxBytes);
};
