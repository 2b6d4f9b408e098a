#include "engine/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile (int descriptor, juce::int64 lengthWhenOpened) : fd (descriptor), length (lengthWhenOpened)
{
}

RegularFile::~RegularFile() { ::close (fd); }

std::unique_ptr<RegularFile> RegularFile::open (const juce::File& file)
{
    const auto* path = file.getFullPathName().toRawUTF8();

    // A device may act on being opened, so a path that already names something else is not opened at all; the
    // descriptor's own check below is what decides.
    struct stat info;
    if (::stat (path, &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    // Non-blocking: should the path have become a FIFO meanwhile, opening it returns at once instead of waiting for
    // a writer. No controlling terminal either, should it have become one.
    const int descriptor = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return {};

    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        return {};
    }

    return std::unique_ptr<RegularFile> (new RegularFile (descriptor, (juce::int64) info.st_size));
}

std::unique_ptr<RegularFile> RegularFile::duplicate() const
{
    const int descriptor = ::fcntl (fd, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0)
        return {};

    return std::unique_ptr<RegularFile> (new RegularFile (descriptor, length));
}

bool RegularFile::readWhole (const juce::File& file, juce::MemoryBlock& data, size_t maxBytes)
{
    const auto in = open (file);
    if (in == nullptr)
        return false;

    data.reset();
    return in->readIntoMemoryBlock (data, (ssize_t) maxBytes + 1) <= maxBytes;
}

int RegularFile::read (void* destBuffer, int maxBytesToRead)
{
    // Never past the length it had when opened: a file that grows while it is read is read as it was.
    auto wanted = (size_t) juce::jlimit ((juce::int64) 0, length - position, (juce::int64) maxBytesToRead);
    auto* dest = static_cast<char*> (destBuffer);
    size_t done = 0;

    while (done < wanted)
    {
        const auto n = ::pread (fd, dest + done, wanted - done, (off_t) (position + (juce::int64) done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // An error, or a file cut short since it was opened: it ends here, so that a reader looping until the
            // stream is exhausted does end.
            length = position + (juce::int64) done;
            break;
        }

        done += (size_t) n;
    }

    position += (juce::int64) done;
    return (int) done;
}

bool RegularFile::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64) 0, length, newPosition);
    return true;
}
