#pragma once

#include "engine/dsp/BiquadSection.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/CrossoverGlide.h"
#include "engine/dsp/LinearSmoother.h"
#include "engine/dsp/LinkwitzRileyCrossover.h"

#include <atomic>

/** What the processor hands the clean sub once per block. */
struct SubSettings
{
    bool enabled = false;
    float levelDb = 0.0f;       // dB
    float crossoverHz = 150.0f; // Hz, clamped to 40..400 by the sub
    float comp = 0.4f;          // compressor amount, 0..1
    bool phaseInverted = false;
};

/** A mono sub-bass layer from the clean instrument signal: phase-aligned to the amp's input stage,
    low-passed (fourth-order Linkwitz-Riley), compressed, levelled and faded in and out over 30 ms.
    The caller adds its output to the processed signal; fully off, it writes silence. */
class CleanSub
{
public:
    static constexpr float minCrossoverHz = CrossoverGlide::minHz;
    static constexpr float maxCrossoverHz = CrossoverGlide::maxHz;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void setParameters (const SubSettings& settings) noexcept;

    /** Turns the sub's phase like the amp head's input high-pass at this frequency; 1 Hz or less
        skips the all-pass. Changes below 0.01 Hz are ignored. */
    void setPhaseAlignFrequency (float hz) noexcept;
    float getPhaseAlignFrequency() const noexcept { return phaseAlignHz; }

    /** Writes the sub signal for a block of the clean input (input and output must not overlap). */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** True while the on ramp's value or target is above 0; otherwise the sub may be skipped. */
    bool isActive() const noexcept { return onRamp.current > 0.0f || onRamp.target > 0.0f; }

    /** Read by the interface: the compressor's gainReductionDb (positive dB). */
    Compressor compressor;

    /** Output peak with a 200 ms fall, published once per block for the interface. */
    std::atomic<float> meterLevel { 0.0f };

private:
    void update() noexcept;
    void clearFilters() noexcept;

    double sampleRate = 48000.0;
    LinkwitzRileyCrossover crossover;
    BiquadSection phaseAlign;
    float phaseAlignHz = 0.0f;
    LinearSmoother onRamp, levelRamp;
    CrossoverGlide crossoverGlide;
    float meterState = 0.0f;
    float meterDecay = 0.0f;
};
