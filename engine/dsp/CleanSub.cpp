#include "engine/dsp/CleanSub.h"
#include "engine/dsp/Decibels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float compressorAttackMs = 12.0f;
constexpr float compressorReleaseMs = 220.0f;
constexpr double switchSeconds = 0.03;
constexpr double meterSeconds = 0.2;

} // namespace

void CleanSub::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    compressor.prepare (sampleRate, compressorAttackMs, compressorReleaseMs);
    onRamp.setLength (LinearSmoother::samplesFor (switchSeconds, sampleRate));
    levelRamp.setLength (LinearSmoother::samplesFor (switchSeconds, sampleRate));
    crossoverGlide.prepare (sampleRate);
    meterDecay = (float) std::exp (-1.0 / (meterSeconds * sampleRate));
    update();
    reset();
}

void CleanSub::update() noexcept
{
    // The all-pass must follow a new sample rate even though its frequency stayed the same.
    if (phaseAlignHz > 1.0f)
        makeAllPass (phaseAlign, sampleRate, phaseAlignHz);
}

void CleanSub::clearFilters() noexcept
{
    crossover.reset();
    phaseAlign.reset();
}

void CleanSub::reset() noexcept
{
    compressor.reset();
    clearFilters();
    onRamp.snap();
    levelRamp.snap();
    crossoverGlide.reset();
    meterState = 0.0f;
}

void CleanSub::setParameters (const SubSettings& settings) noexcept
{
    const float crossoverHz = CrossoverGlide::clamp (settings.crossoverHz);

    // Coming on from fully off: start from clean filters on the current crossover, no sweep.
    if (settings.enabled && ! isActive())
    {
        compressor.reset();
        clearFilters();
        crossoverGlide.jumpTo (crossoverHz);
    }

    onRamp.setTarget (settings.enabled ? 1.0f : 0.0f);

    // A polarity flip ramps the signed gain through zero, so it never clicks.
    const float gain = decibelsToGain (settings.levelDb);
    levelRamp.setTarget (settings.phaseInverted ? -gain : gain);

    crossoverGlide.setTarget (crossoverHz);
    compressor.setAmount (std::clamp (settings.comp, 0.0f, 1.0f));
}

void CleanSub::setPhaseAlignFrequency (float hz) noexcept
{
    if (std::abs (hz - phaseAlignHz) < 0.01f)
        return;

    phaseAlignHz = hz;
    update();
}

void CleanSub::process (const float* input, float* output, int numSamples) noexcept
{
    if (! isActive())
    {
        std::fill (output, output + numSamples, 0.0f);
        meterLevel.store (0.0f, std::memory_order_relaxed);
        return;
    }

    const bool alignPhase = phaseAlignHz > 1.0f;

    // The filters run in spans between redesigns, on local copies that stay in registers (stores
    // to the output could otherwise hit them, so they would go back to memory every sample).
    const auto runSpan = [&] (int from, int to) noexcept
    {
        auto align = phaseAlign;
        auto lowPass1 = crossover.lowPass1, lowPass2 = crossover.lowPass2;
        // Between the sections the signal stays in double, so their recurrences do not wait for
        // roundings to float.
        for (int i = from; i < to; ++i)
        {
            double x = input[i];
            if (alignPhase)
                x = align.processUnrounded (x);
            output[i] = (float) lowPass2.processUnrounded (lowPass1.processUnrounded (x));
        }
        phaseAlign = align;
        crossover.lowPass1 = lowPass1;
        crossover.lowPass2 = lowPass2;
    };

    int spanStart = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        float hz;
        if (crossoverGlide.step (hz))
        {
            runSpan (spanStart, i);
            spanStart = i;
            crossover.setup (sampleRate, hz);
        }
    }
    runSpan (spanStart, numSamples);

    compressor.process (output, numSamples);

    // The ramps are worked on in locals: stores to the output could otherwise hit them, so the
    // compiler would write them back and read them again every sample.
    auto levels = levelRamp, switching = onRamp;
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float level = levels.next();
        const float on = switching.next();
        output[i] = level * on * output[i];
        peak = std::max (peak, std::abs (output[i]));
    }
    levelRamp = levels;
    onRamp = switching;

    if (peak > meterState)
        meterState = peak;
    else
        meterState *= std::pow (meterDecay, (float) numSamples);

    if (! std::isfinite (meterState))
        meterState = 0.0f;

    meterLevel.store (meterState, std::memory_order_relaxed);
}
