#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A file named from outside (an impulse response, a preset, a saved state), opened once and read only through that
    one descriptor. File::existsAsFile is true for a FIFO and a device too: opening a FIFO blocks until something
    writes to it, and a device such as /dev/zero never ends. Checking the path and then opening it again would let
    it change in between (a link switched to a FIFO), so the descriptor itself is checked, and everything that reads
    the file (a header check, then a format reader) reads the same bytes from it. */
class RegularFile final : public juce::InputStream
{
public:
    ~RegularFile() override;

    /** The file opened for reading when, after following links, it is a regular file; nullptr otherwise. Opening
        never waits. The length is the file's length when it was opened, or where reading it ended should it be cut
        short meanwhile. */
    static std::unique_ptr<RegularFile> open (const juce::File& file);

    /** A second stream over the same open file, with a position of its own (nullptr when out of descriptors). */
    std::unique_ptr<RegularFile> duplicate() const;

    /** Reads the whole of a regular file into data; false for anything else, when it cannot be read or when it holds
        more than maxBytes. */
    static bool readWhole (const juce::File& file, juce::MemoryBlock& data, size_t maxBytes);

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    RegularFile (int descriptor, juce::int64 lengthWhenOpened);

    const int fd;
    juce::int64 length;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (RegularFile)
};
