#pragma once

#include "engine/dsp/EqSectionSet.h"
#include "engine/dsp/LinearSmoother.h"

#include <array>

/** The stereo equaliser after the cabinets: seven sections per channel, every value ramped,
    switched in and out by a 20 ms mix fade. */
class PostEq
{
public:
    static constexpr int numValues = 12;
    static constexpr int controlStep = 32;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** New targets. The first call after prepare or reset lands on the values at once. */
    void setParameters (bool on, const EqSettings& settings) noexcept;

    /** In place; either pointer may be null, and that channel is then skipped. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** One control step: steps the value ramps and redesigns both channels when anything moved. */
    void updateCoefficients() noexcept;

private:
    void clearStates() noexcept;

    /** A run of samples within one control step, through the sections that change the signal. */
    void processRun (float* left, float* right, int numSamples) noexcept;

    double sampleRate = 48000.0;
    EqSectionSet leftSet, rightSet;
    std::array<LinearSmoother, numValues> values = makeDefaultValues();
    EqSettings applied;
    LinearSmoother mix;
    int controlCounter = 0;
    bool snapNext = true;

    static std::array<LinearSmoother, numValues> makeDefaultValues() noexcept;
};
