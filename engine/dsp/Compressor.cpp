#include "engine/dsp/Compressor.h"

#include "engine/dsp/DecibelRuns.h"

#include <algorithm>
#include <cmath>

namespace
{
float onePole (double seconds, double sampleRate)
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}
} // namespace

void Compressor::prepare (double newSampleRate, float attackMs, float releaseMs) noexcept
{
    sampleRate = newSampleRate;
    detectorAttack = onePole (0.001, sampleRate);
    detectorRelease = onePole (0.045, sampleRate);
    attack = onePole (attackMs * 0.001, sampleRate);
    release = onePole (releaseMs * 0.001, sampleRate);
    amountRamp.setLength (LinearSmoother::samplesFor (0.05, sampleRate));
    amountRamp.snap();
    reset();
}

void Compressor::reset() noexcept
{
    envelope = 0.0f;
    gainReduction = 0.0f;
    amountRamp.snap();
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

float Compressor::computeGain (float x, float a) noexcept
{
    const float threshold = -6.0f - 28.0f * a;
    const float ratio = 1.0f + 9.0f * a * std::sqrt (a);
    const float d = x - threshold;

    if (d <= -4.5f)
        return x;
    if (d >= 4.5f)
        return threshold + d / ratio;
    return x + (1.0f / ratio - 1.0f) * (d + 4.5f) * (d + 4.5f) / 18.0f;
}

void Compressor::process (float* samples, int numSamples) noexcept
{
    if (amountRamp.current <= 0.0f && amountRamp.target <= 0.0f && gainReduction >= 0.0f)
    {
        gainReductionDb.store (0.0f, std::memory_order_relaxed);
        return;
    }

    float largestReduction = 0.0f;

    // The make-up gain depends on the amount alone, which rests for most blocks: it is worked
    // out again only when the amount moves.
    float makeupAmount = 0.0f, makeupDb = 0.0f;
    bool makeupKnown = false;

    // In chunks: the envelope, its level in dB for the whole chunk, the gain computer and its
    // smoothing, then the gains for the whole chunk. Only the recurrences run sample by sample, and
    // the next chunk's envelope runs beside this chunk's gain smoothing, so that neither waits for
    // the other. The states are worked on in locals, which the compiler can keep in registers.
    constexpr int chunk = 64;
    float levels[2][chunk], gains[chunk];
    float env = envelope, reduction = gainReduction;
    auto amount = amountRamp;
    const float envelopeAttack = detectorAttack, envelopeRelease = detectorRelease;
    const float gainAttack = attack, gainRelease = release;

    const auto follow = [&] (float x) noexcept
    {
        const float magnitude = std::abs (x);
        const float k = magnitude > env ? envelopeAttack : envelopeRelease;
        env = magnitude + (env - magnitude) * k;
        return env;
    };

    const auto smooth = [&] (float level) noexcept
    {
        const float a = amount.next();
        const float wanted = a > 0.0f ? computeGain (level, a) - level : 0.0f;

        const float smoothing = wanted < reduction ? gainAttack : gainRelease;
        reduction = wanted + (reduction - wanted) * smoothing;
        if (a <= 0.0f && reduction > -1e-4f)
            reduction = 0.0f;

        if (! makeupKnown || a != makeupAmount)
        {
            makeupAmount = a;
            makeupDb = 0.75f * (-12.0f - computeGain (-12.0f, a)) + 1.5f * a;
            makeupKnown = true;
        }

        largestReduction = std::max (largestReduction, -reduction);
        return makeupDb + reduction;
    };

    int n = std::min (chunk, numSamples);
    for (int i = 0; i < n; ++i)
        levels[0][i] = follow (samples[i]);

    for (int start = 0, which = 0; start < numSamples; which ^= 1)
    {
        float* const x = samples + start;
        const float* const next = x + n;
        const int following = std::min (chunk, numSamples - start - n);
        float* const level = levels[which];
        float* const nextLevel = levels[which ^ 1];

        levelsToDecibels (level, n, -120.0f);

        int i = 0;
        for (; i < following; ++i)
        {
            nextLevel[i] = follow (next[i]);
            gains[i] = smooth (level[i]);
        }
        for (; i < n; ++i)
            gains[i] = smooth (level[i]);

        applyDecibelGains (x, gains, n);
        start += n;
        n = following;
    }

    envelope = env;
    gainReduction = reduction;
    amountRamp = amount;
    gainReductionDb.store (largestReduction, std::memory_order_relaxed);
}
