#pragma once

#include "engine/dsp/LinearSmoother.h"

#include <atomic>

/** The one-knob soft-knee compressor with automatic make-up gain. */
class Compressor
{
public:
    void prepare (double sampleRate, float attackMs, float releaseMs) noexcept;
    void reset() noexcept;

    /** The caller clamps the amount to 0..1. */
    void setAmount (float amount) noexcept { amountRamp.setTarget (amount); }

    /** Output level in dB of the static curve for an input level in dB at the given amount. */
    static float computeGain (float levelDb, float amount) noexcept;

    void process (float* samples, int numSamples) noexcept;

    /** Largest gain reduction of the last processed block, positive dB; read by the interface. */
    std::atomic<float> gainReductionDb { 0.0f };

    float getEnvelope() const noexcept { return envelope; }
    float getGainReduction() const noexcept { return gainReduction; }

private:
    double sampleRate = 48000.0;
    float envelope = 0.0f;
    float gainReduction = 0.0f;
    float detectorAttack = 0.0f, detectorRelease = 0.0f;
    float attack = 0.0f, release = 0.0f;
    LinearSmoother amountRamp;
};
