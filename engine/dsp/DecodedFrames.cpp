/*
 * Counts the frames a FLAC or Ogg Vorbis stream decodes to by decoding it through each library's
 * stream callbacks, which read from a juce::InputStream. For FLAC, the write callback adds each
 * frame's block size to a total kept in FlacCount beside the stream. For Vorbis, a loop sums the
 * frame counts that ov_read_float returns. Both rewind the stream first and never return more than
 * maxFrames.
 */
#include "engine/dsp/DecodedFrames.h"

#include <FLAC/stream_decoder.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <memory>

namespace
{
// Context handed to libFLAC: the stream the read callback pulls from and the running total the
// write callback adds to.
struct FlacCount
{
    juce::InputStream& in;
    juce::int64 frames = 0;
};

// Reads at most 1 MiB per call so the size fits the int that InputStream::read takes; a read of
// zero bytes reports the end of the stream.
FLAC__StreamDecoderReadStatus readFlac (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* context)
{
    *bytes = (size_t) static_cast<FlacCount*> (context)->in.read (buffer, (int) std::min (*bytes, (size_t) 1 << 20));
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus countFlac (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const*, void* context)
{
    // Only the block size is used; the decoded samples are discarded.
    static_cast<FlacCount*> (context)->frames += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Decode errors are reported here and ignored; decoding goes on as far as libFLAC itself
// continues.
void ignoreFlacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

size_t readOgg (void* buffer, size_t size, size_t count, void* stream)
{
    if (size == 0)
        return 0;

    // Caps each read at 1 MiB worth of whole items; e.g. size 4 and count 1,000,000 give 262,144
    // items. The return counts whole items only, dropping a partial one.
    const auto items = std::min (count, (size_t) (1 << 20) / size);
    return (size_t) static_cast<juce::InputStream*> (stream)->read (buffer, (int) (items * size)) / size;
}

int seekOgg (void* stream, ogg_int64_t offset, int whence)
{
    auto& in = *static_cast<juce::InputStream*> (stream);
    // Maps SEEK_SET, SEEK_CUR and SEEK_END onto an absolute position; returns -1 when the stream
    // cannot move there.
    const auto base = whence == SEEK_CUR ? in.getPosition() : whence == SEEK_END ? in.getTotalLength() : 0;
    return in.setPosition (base + offset) ? 0 : -1;
}

long tellOgg (void* stream) { return (long) static_cast<juce::InputStream*> (stream)->getPosition(); }
} // namespace

juce::int64 DecodedFrames::flac (juce::InputStream& in, juce::int64 maxFrames)
{
    // The decoder is owned here, so every early return deletes it.
    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (
        FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete);
    FlacCount count { in };

    in.setPosition (0);
    if (decoder == nullptr
        || FLAC__stream_decoder_init_stream (decoder.get(), readFlac, nullptr, nullptr, nullptr, nullptr, countFlac,
                                             nullptr, ignoreFlacError, &count)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK
        || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()))
        return 0;

    // One frame at a time, as the reader fills its reservoir; it stops at a frame that brings nothing.
    while (count.frames < maxFrames)
    {
        // A step that decodes metadata or nothing leaves the total unchanged and ends the loop, so
        // a cut-short stream stops at its last whole frame instead of spinning.
        const auto before = count.frames;
        if (! FLAC__stream_decoder_process_single (decoder.get()) || count.frames == before)
            break;
    }

    // The last frame may overshoot; e.g. blocks of 4096 with maxFrames 10000 count 12288 and
    // return 10000.
    return std::min (count.frames, maxFrames);
}

juce::int64 DecodedFrames::oggVorbis (juce::InputStream& in, juce::int64 maxFrames)
{
    OggVorbis_File file;
    // No close callback is given: the stream stays the caller's.
    const ov_callbacks callbacks { readOgg, seekOgg, nullptr, tellOgg };

    in.setPosition (0);
    if (ov_open_callbacks (&in, &file, nullptr, 0, callbacks) != 0)
        return 0;

    juce::int64 frames = 0;

    while (frames < maxFrames)
    {
        float** samples = nullptr;
        int section = 0;
        // Asks for at most 4096 frames and never more than remain to maxFrames, so the total
        // cannot overshoot.
        const auto wanted = (int) std::min (maxFrames - frames, (juce::int64) 4096);
        const auto n = ov_read_float (&file, &samples, wanted, &section);
        // Zero is the end of the stream and a negative value an error or hole; both end the count.
        if (n <= 0)
            break;

        frames += n;
    }

    // Reached only after a successful open, which is when vorbisfile holds state to free.
    ov_clear (&file);
    return frames;
}
