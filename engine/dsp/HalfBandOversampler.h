#pragma once

#include <memory>
#include <vector>

namespace halfband
{
struct Cascade;
}

/** 2, 4 or 8 times oversampling of one or two channels through cascaded half-band polyphase IIR
    stages: the same filters, in the same arithmetic, as juce::dsp::Oversampling<float> with
    filterHalfBandPolyphaseIIR at maximum quality and no latency compensation. At the portable
    processor level it gives the same samples, bit for bit; at 8x on the AVX2 level the sections'
    multiply-adds fuse, which is faster, and the samples differ from JUCE's by float rounding. It
    runs the two polyphase branches of both channels side by side in one vector register, where
    JUCE runs them one after the other.

    initProcessing allocates; everything else is wait-free and allocation-free. */
class HalfBandOversampler
{
public:
    HalfBandOversampler (int numChannels, int numStages);
    ~HalfBandOversampler();

    void initProcessing (int maximumBlockSize);
    void reset() noexcept;

    int getFactor() const noexcept { return 1 << (int) stages.size(); }

    /** Up-samples numSamples of each channel; returns the channels of numSamples x factor samples,
        which the caller may change in place before processSamplesDown. */
    float* const* processSamplesUp (const float* const* input, int numSamples) noexcept;

    /** Down-samples the oversampled channels into numSamples of each output channel. */
    void processSamplesDown (float* const* output, int numSamples) noexcept;

    /** For a caller that runs the up-sampling inside its own loop: at 8x with the usual designs,
        fills cascades with the three up-sampling stages and returns true; false otherwise. The
        caller runs them with halfband::EightTimesUp inside its version for the active processor
        level, which compiles it as this class's own version for that level does, writes the
        oversampled channels, from getOversampled(), and calls finishUp() after each block, as
        processSamplesUp would. */
    bool fusedUpStages (halfband::Cascade* (&cascades)[3]) noexcept;
    void finishUp() noexcept;
    float* const* getOversampled() const noexcept;

private:
    struct Stage;

    int numChannels;
    std::vector<std::unique_ptr<Stage>> stages;
};
