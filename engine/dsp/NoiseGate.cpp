#include "engine/dsp/NoiseGate.h"

#include <cmath>

namespace
{
float onePole (double seconds, double sampleRate)
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}
} // namespace

void NoiseGate::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    update();
    reset();
}

void NoiseGate::reset() noexcept
{
    holdCounter = holdLength;
    envelope = 0.0f;
    open = true;
    gain = 1.0f;
}

void NoiseGate::setThreshold (float thresholdDb) noexcept
{
    openThreshold = std::pow (10.0f, thresholdDb / 20.0f);
    closeThreshold = std::pow (10.0f, (thresholdDb - 6.0f) / 20.0f);
}

void NoiseGate::update() noexcept
{
    envelopeAttack = onePole (0.0001, sampleRate);
    envelopeRelease = onePole (0.02, sampleRate);
    gainAttack = onePole (0.0003, sampleRate);
    gainRelease = onePole (0.035, sampleRate);
    holdLength = (int) (0.012 * sampleRate);
}

void NoiseGate::process (float* samples, int numSamples) noexcept
{
    // A switched-off gate that has fully reopened costs nothing and leaves its state as it was.
    if (! enabled && gain >= 1.0f)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float magnitude = std::abs (x);

        const float envelopeCoeff = magnitude > envelope ? envelopeAttack : envelopeRelease;
        envelope = magnitude + (envelope - magnitude) * envelopeCoeff;

        if (open)
        {
            if (envelope >= closeThreshold)
                holdCounter = holdLength;
            else if (holdCounter <= 0)
                open = false;
            else
                --holdCounter;
        }
        else if (envelope >= openThreshold)
        {
            open = true;
            holdCounter = holdLength;
        }

        const float target = (! enabled || open) ? 1.0f : 0.0f;
        const float gainCoeff = target > gain ? gainAttack : gainRelease;
        gain = target + (gain - target) * gainCoeff;

        // Snap the ends of the ramp so an open gate is bit-exact and a closed one truly silent.
        if (gain > 0.99999f)
            gain = 1.0f;
        else if (gain < 1.0e-6f)
            gain = 0.0f;

        samples[i] = x * gain;
    }
}
