#pragma once

#include "engine/dsp/AlignedFloats.h"
#include "engine/dsp/RealFft.h"

#include <cstdint>
#include <memory>
#include <vector>

/** Zero-latency convolution of one to two channels with a fixed response, at a cost per sample
    that hardly depends on how the caller cuts the signal into blocks.

    The response is split into a head of headSize taps, convolved directly per sample, and
    segments of growing size convolved by FFT (uniform partitions within a segment): the first
    segment with partitions of headSize, run as soon as each block of headSize samples is
    complete; each later one with partitions four times larger (up to largestPartition), starting
    at twice its partition size into the response, so that its result is due one partition after
    its input is complete. That partition's worth of time is used to spread its FFTs and products
    evenly over the following calls, so no call pays for a whole large partition at once.

    Channels with the same input share their forward transforms, and a one-channel response on
    two channels that have had the same input since the last reset is computed once.

    Built (allocating, planning FFTs) off the audio thread; process and reset are wait-free and
    never allocate. Any call length works, including 1 and lengths that change from call to
    call. */
class PartitionedConvolution
{
public:
    /** response: numResponseChannels (1 or 2) pointers to length samples, at the processing rate.
        A one-channel response serves every processed channel; with two, channel c uses its own. */
    PartitionedConvolution (const float* const* response, int numResponseChannels, int length, int numChannels);
    ~PartitionedConvolution();

    /** Clears all history: the next sample in meets silence before it. */
    void reset() noexcept;

    /** Convolves numSamples of each of the numChannels channels in place. */
    void process (float* const* channels, int numSamples) noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    int getResponseLength() const noexcept { return responseLength; }

    static constexpr int headSize = 64;
    static constexpr int largestPartition = 8192;

private:
    struct Segment;

    void writeInput (float* const* channels, int numSamples) noexcept;
    void addOutput (float* const* channels, int start, int numSamples) noexcept;
    void completeHeadBlock() noexcept;
    void runTask (Segment& segment, int task) noexcept;
    void finishJob (Segment& segment) noexcept;
    void startJob (Segment& segment) noexcept;
    void advanceJobs() noexcept;
    void splitChannels() noexcept;

    int numChannels;
    int responseLength;
    int responseChannels;
    int headTaps;

    // While one response channel serves two channels that have had the same input since the
    // last reset, only the first is computed and the second copies it: 1 then, else numChannels.
    int activeChannels = 1;

    AlignedFloats headResponse;    // [response channel][headSize]
    AlignedFloats headHistory;     // [channel][2 x headSize]: the previous block, then the current one
    AlignedFloats ring;            // [channel][ringSize]: input history for the segments
    AlignedFloats scratch;         // one FFT frame of the largest segment
    AlignedFloats spectrumScratch; // its spectrum, interleaved as the FFT makes it
    int ringSize = 0;

    std::vector<std::unique_ptr<Segment>> segments;
    std::int64_t time = 0; // samples taken since the last reset
    // The time up to which the two channels' inputs last differed: the history from there on is
    // the same on both.
    std::int64_t channelsDifferUntil = 0;
    double stagger = 0.0;  // 0..1 of a task: shifts when this engine's tasks fall due
};
