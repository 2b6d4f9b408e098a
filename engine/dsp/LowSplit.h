#pragma once

#include "engine/dsp/CrossoverGlide.h"
#include "engine/dsp/LinearSmoother.h"
#include "engine/dsp/LinkwitzRileyCrossover.h"

/** Removes the clean sub's band from the processed stereo signal with the matching fourth-order
    Linkwitz-Riley high-pass, so that the two meet flat at the crossover. Fades in and out over 30 ms;
    fully off, the signal passes untouched. */
class LowSplit
{
public:
    static constexpr float minCrossoverHz = CrossoverGlide::minHz;
    static constexpr float maxCrossoverHz = CrossoverGlide::maxHz;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void setParameters (bool on, float crossoverHz) noexcept;

    /** High-passes both channels in place; right may be null (mono). */
    void process (float* left, float* right, int numSamples) noexcept;

    /** True while the on ramp's value or target is above 0; otherwise the split may be skipped. */
    bool isActive() const noexcept { return onRamp.current > 0.0f || onRamp.target > 0.0f; }

private:
    double sampleRate = 48000.0;
    LinkwitzRileyCrossover leftCrossover, rightCrossover;
    LinearSmoother onRamp;
    CrossoverGlide crossover;
};
