#include "engine/dsp/LowSplit.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double switchSeconds = 0.03;
} // namespace

void LowSplit::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    onRamp.setLength (LinearSmoother::samplesFor (switchSeconds, sampleRate));
    crossover.prepare (sampleRate);
    reset();
}

void LowSplit::reset() noexcept
{
    leftCrossover.reset();
    rightCrossover.reset();
    onRamp.snap();
    crossover.reset();
}

void LowSplit::setParameters (bool on, float crossoverHz) noexcept
{
    const float hz = CrossoverGlide::clamp (crossoverHz);

    // Coming on from fully off: start from clean filters on the current crossover, no sweep.
    if (on && ! isActive())
    {
        leftCrossover.reset();
        rightCrossover.reset();
        crossover.jumpTo (hz);
    }

    onRamp.setTarget (on ? 1.0f : 0.0f);
    crossover.setTarget (hz);
}

void LowSplit::process (float* left, float* right, int numSamples) noexcept
{
    if (! isActive())
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        float hz;
        if (crossover.step (hz))
        {
            leftCrossover.setup (sampleRate, hz);
            rightCrossover.setup (sampleRate, hz);
        }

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
