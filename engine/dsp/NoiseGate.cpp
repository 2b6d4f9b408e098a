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

    // The states are worked on in locals: stores to the samples could otherwise hit them, so the
    // compiler would write them back and read them again every sample.
    float env = envelope, g = gain;
    bool opened = open;
    int hold = holdCounter;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float magnitude = std::abs (x);

        const float envelopeCoeff = magnitude > env ? envelopeAttack : envelopeRelease;
        env = magnitude + (env - magnitude) * envelopeCoeff;

        if (opened)
        {
            if (env >= closeThreshold)
                hold = holdLength;
            else if (hold <= 0)
                opened = false;
            else
                --hold;
        }
        else if (env >= openThreshold)
        {
            opened = true;
            hold = holdLength;
        }

        const float target = (! enabled || opened) ? 1.0f : 0.0f;
        const float gainCoeff = target > g ? gainAttack : gainRelease;
        g = target + (g - target) * gainCoeff;

        // Snap the ends of the ramp so an open gate is bit-exact and a closed one truly silent.
        if (g > 0.99999f)
            g = 1.0f;
        else if (g < 1.0e-6f)
            g = 0.0f;

        samples[i] = x * g;
    }

    envelope = env;
    gain = g;
    open = opened;
    holdCounter = hold;
}
