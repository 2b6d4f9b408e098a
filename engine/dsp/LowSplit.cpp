#include "engine/dsp/LowSplit.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double switchSeconds = 0.03;
constexpr double crossoverSeconds = 0.05;

// Written so that a NaN lands on the lower bound instead of reaching the designers.
float clampCrossover (float hz) noexcept
{
    return hz > LowSplit::minCrossoverHz ? std::min (hz, LowSplit::maxCrossoverHz) : LowSplit::minCrossoverHz;
}
} // namespace

void LowSplit::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    onRamp.setLength (LinearSmoother::samplesFor (switchSeconds, sampleRate));
    crossoverRamp.setLength (LinearSmoother::controlStepsFor (crossoverSeconds, sampleRate));
    reset();
}

void LowSplit::reset() noexcept
{
    leftCrossover.reset();
    rightCrossover.reset();
    onRamp.snap();
    crossoverRamp.snap();
    appliedCrossover = -1.0f;
    controlCounter = 0;
}

void LowSplit::setParameters (bool on, float crossoverHz) noexcept
{
    const float hz = clampCrossover (crossoverHz);

    // Coming on from fully off: start from clean filters on the current crossover, no sweep.
    if (on && ! isActive())
    {
        leftCrossover.reset();
        rightCrossover.reset();
        crossoverRamp.reset (hz);
        appliedCrossover = -1.0f;
    }

    onRamp.setTarget (on ? 1.0f : 0.0f);
    crossoverRamp.setTarget (hz);
}

void LowSplit::process (float* left, float* right, int numSamples) noexcept
{
    if (! isActive())
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        if (controlCounter <= 0)
        {
            controlCounter = controlInterval;
            const float hz = crossoverRamp.next();

            if (std::abs (hz - appliedCrossover) > 0.01f)
            {
                appliedCrossover = hz;
                leftCrossover.setup (sampleRate, hz);
                rightCrossover.setup (sampleRate, hz);
            }
        }
        --controlCounter;

        const float mix = onRamp.next();

        const float x = left[i];
        left[i] = x + mix * (leftCrossover.processHigh (x) - x);

        if (right != nullptr)
        {
            const float r = right[i];
            right[i] = r + mix * (rightCrossover.processHigh (r) - r);
        }
    }
}
