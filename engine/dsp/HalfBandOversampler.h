#pragma once

#include <memory>
#include <vector>

namespace halfband
{
struct Cascade;
}

/** 2, 4 or 8 times oversampling of one or two channels through cascaded half-band polyphase IIR
    stages: the same filters, in the same arithmetic, as juce::dsp::Oversampling<float> with
    filterHalfBandPolyphaseIIR at maximum quality and no latency compensation, so it gives the
    same samples, bit for bit. It runs the two polyphase branches of both channels side by side in
    one vector register, where JUCE runs them one after the other.

    initProcessing allocates; everything else is wait-free and allocation-free. */
class HalfBandOversampler
{
public:
    /** fusedMultiplyAdd: on processors with AVX2 and FMA, the 8x stages fuse their multiply-adds,
        which is faster; their samples then differ from JUCE's by float rounding instead of
        matching them bit for bit. */
    HalfBandOversampler (int numChannels, int numStages, bool fusedMultiplyAdd = false);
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
        fills cascades with the three up-sampling stages (run them with halfband::EightTimesUp)
        and returns true; false otherwise. The caller writes the oversampled channels, from
        getOversampled(), and calls finishUp() after each block, as processSamplesUp would. */
    bool fusedUpStages (halfband::Cascade* (&cascades)[3]) noexcept;
    void finishUp() noexcept;
    float* const* getOversampled() const noexcept;

private:
    struct Stage;

    int numChannels;
    bool wideUnits;
    std::vector<std::unique_ptr<Stage>> stages;
};
