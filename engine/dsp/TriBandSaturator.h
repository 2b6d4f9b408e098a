#pragma once

#include "engine/dsp/BiquadSection.h"
#include "engine/dsp/CpuLevel.h"
#include "engine/dsp/LinearSmoother.h"
#include "engine/dsp/LinkwitzRileyCrossover.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace halfband
{
struct Cascade;
}

class HalfBandOversampler;

/** The saturator's settings, built by the processor from its parameters. */
struct SaturationSettings
{
    bool enabled = false;
    int type = 0;                                               // 0 TUBE, 1 TAPE, 2 FUZZ
    float lowDrive = 0.1f, midDrive = 0.35f, highDrive = 0.25f; // 0..1
    float lowMix = 0.5f, midMix = 0.6f, highMix = 0.45f;        // 0..1, share of the saturated band
    float lowCrossover = 300.0f;                                // Hz, low/mid split
    float highCrossover = 1500.0f;                              // Hz, mid/high split
    float outputDb = 0.0f;
};

/** Splits the mono signal, oversampled, into three Linkwitz-Riley bands, saturates and blends each
    band with its own drive and mix, and fades the sum in and out against the dry signal. */
class TriBandSaturator
{
public:
    TriBandSaturator();
    ~TriBandSaturator();

    /** Message thread, audio callback held off: allocates for a rate and a maximum block. */
    void prepare (double sampleRate, int blockSize);

    /** Clears all signal state and snaps every ramp to its target; bandLevel is left alone. */
    void reset() noexcept;

    void setParameters (const SaturationSettings& settings) noexcept;

    /** In place on one mono block. Returns at once while the unit rests fully off or before
        prepare; samples beyond the prepared block size pass unchanged. */
    void process (float* samples, int numSamples) noexcept;

    /** The saturation curve: 0 TUBE (also any unknown type), 1 TAPE, 2 FUZZ. */
    static float shape (int type, float x) noexcept;

    /** Peak levels of the low, mid and high band after their mix, with a 150 ms decay; read by
        the interface once per frame. */
    std::atomic<float> bandLevel[3]{};

private:
    struct DcBlocker
    {
        double coefficient = 0.0, previousInput = 0.0, previousOutput = 0.0;
    };

    struct Band
    {
        LinearSmoother drive, mix;
        DcBlocker dcBlocker;
        float lastDrive = -1.0f;
        float driveGain = 1.0f;
        float normaliser = 1.0f;
        float level = 0.0f;
    };

    /** Blocks the band's shaped sample and blends it into y by the mix; returns |y| after. */
    static float mixBandSample (LinearSmoother& mix, DcBlocker& dc, float shaped, float& y) noexcept
    {
        const float m = mix.next();

        if (m > 0.0f)
        {
            const double s = shaped;
            const double out = dc.coefficient * (s - dc.previousInput + dc.previousOutput);
            dc.previousInput = s;
            dc.previousOutput = out;
            y = (float) (y + m * (out - y));
        }
        else
        {
            decayBlocker (dc);
        }

        return std::abs (y);
    }

    /** One step of the blocker with no input: its output decays. */
    static void decayBlocker (DcBlocker& dc) noexcept
    {
        dc.previousOutput = dc.coefficient * (dc.previousOutput - dc.previousInput);
        dc.previousInput = 0.0;
    }

    static constexpr int controlStep = 32;
    static constexpr int maxOversampling = 8;
    static constexpr int maxSegment = controlStep * maxOversampling;

    bool isFullyOff() const noexcept { return onRamp.current <= 0.0f && onRamp.target <= 0.0f; }
    void controlUpdate() noexcept;
    template <typename Load> void splitBands (Load&& load, int length, float* low, float* mid, float* high) noexcept;
    void updateDrive (int bandIndex) noexcept;

    /** source: the block at the base rate when the up-sampling runs inside the band split
        (upStages), else null and data already holds the oversampled block. */
    template <int type> void processOversampled (float* data, int numOversampled, const float* source) noexcept;

    template <int type> void processSegment (float* data, int length, float* peak, const float* source) noexcept;

    /** processSegment for processors with AVX2 and FMA: the split's four stages in two sets of four
        double lanes, and the blockers four samples a step. */
    template <int type>
    THARNOKE_TARGET_AVX2 void processSegmentAvx2 (float* data, int length, float* peak, const float* source) noexcept;

    double sampleRate = 48000.0;
    double oversampledRate = 192000.0;
    int blockSize = 512;
    int oversamplingFactor = 4;

    std::unique_ptr<HalfBandOversampler> oversampler;
    halfband::Cascade* upStages[3]{};
    juce::AudioBuffer<float> wetBuffer;

    LinkwitzRileyCrossover lowMidSplit, midHighSplit;
    BiquadSection lowAllPass;

    int curveType = 0;

    Band bands[3];
    LinearSmoother lowCrossover, highCrossover, outputGain, onRamp;
    float lastLowCrossover = -1.0f, lastHighCrossover = -1.0f;

    float levelDecay = 0.0f;
    int controlCounter = 0;
};
