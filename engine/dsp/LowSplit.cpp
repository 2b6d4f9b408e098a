#include "engine/dsp/LowSplit.h"

#include "engine/dsp/BiquadPair.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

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

    // The filters run in spans between redesigns, on local copies that stay in registers (stores
    // to the channels could otherwise hit them, so they would go back to memory every sample).
    auto ramp = onRamp;
    const auto runSpan = [&] (int from, int to) noexcept
    {
#if THARNOKE_CPU_LEVELS
        if (right != nullptr)
        {
            // Both channels side by side, lane by lane the operations of the scalar sections; between
            // the sections the signal stays in double.
            BiquadPair first (leftCrossover.highPass1, rightCrossover.highPass1),
                second (leftCrossover.highPass2, rightCrossover.highPass2);
            for (int i = from; i < to; ++i)
            {
                const float mix = ramp.next();
                const float l = left[i], r = right[i];
                const __m128d y =
                    second.processUnrounded (first.processUnrounded (_mm_set_pd ((double) r, (double) l)));
                left[i] = l + mix * (BiquadPair::lowLane (y) - l);
                right[i] = r + mix * (BiquadPair::highLane (y) - r);
            }
            first.storeStates (leftCrossover.highPass1, rightCrossover.highPass1);
            second.storeStates (leftCrossover.highPass2, rightCrossover.highPass2);
            return;
        }
#endif
        auto crossovers = std::make_pair (leftCrossover, rightCrossover);
        const auto high = [] (LinkwitzRileyCrossover& c, float x) noexcept
        { return (float) c.highPass2.processUnrounded (c.highPass1.processUnrounded (x)); };
        for (int i = from; i < to; ++i)
        {
            const float mix = ramp.next();
            const float x = left[i];
            left[i] = x + mix * (high (crossovers.first, x) - x);

            if (right != nullptr)
            {
                const float r = right[i];
                right[i] = r + mix * (high (crossovers.second, r) - r);
            }
        }
        std::tie (leftCrossover, rightCrossover) = crossovers;
    };

    int spanStart = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        float hz;
        if (crossover.step (hz))
        {
            runSpan (spanStart, i);
            spanStart = i;
            leftCrossover.setup (sampleRate, hz);
            rightCrossover.setup (sampleRate, hz);
        }
    }
    runSpan (spanStart, numSamples);
    onRamp = ramp;
}
