#pragma once

#include "engine/dsp/BiquadSection.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/LinearSmoother.h"

#include <atomic>
#include <memory>
#include <vector>

class HalfBandOversampler;

/** The eight amp knobs, each 0..1. */
struct AmpSettings
{
    float comp = 0.4f;
    float drive = 0.5f;
    float mix = 0.6f;
    float low = 0.5f;
    float lowMid = 0.5f;
    float highMid = 0.5f;
    float treble = 0.5f;
    float master = 0.5f;
};

/** One row of the voicing table: every fixed frequency, gain, drive range and clipper of a voicing. */
struct AmpVoicing
{
    float inputHighPassHz;
    float peak1Hz, peak1Db;
    float peak2Hz, peak2Db, peak2Q;
    float preShelfHz, preShelfDb;
    float driveDbAtZero, driveDbAtOne;
    float bias;
    int clipperType; // 0 soft/soft, 1 soft/hard, 2 asymmetric/soft
    float secondStageFactor;
    float lowPassHz;
    float peak3Hz, peak3Db, peak3Q;
    float bassHz, lowMidHz, highMidHz, trebleHz;
    float postLowShelfHz, postLowShelfDb;
    float postHighShelfHz, postHighShelfDb;
    float outputTrimDb;
};

/** The amplifier head: DC blocker and compressor feeding a clean path and an oversampled
    two-stage driven path, blended by mix, then tone stack, voicing shelves, master and trim.
    Mono in, mono out. */
class AmpHead
{
public:
    enum Voicing
    {
        modern = 0,
        aggressive,
        vintage,
        numVoicings
    };

    AmpHead();
    ~AmpHead();

    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;

    /** Loads a voicing row (the index is clamped to the table) and designs the fixed filters;
        filter states are kept, so an idle instance should be reset after this. */
    void setVoicing (int voicing) noexcept;

    void setParameters (const AmpSettings& settings) noexcept;

    /** Processes up to the prepared block size; input and output may be different buffers. */
    void process (const float* input, float* output, int numSamples) noexcept;

    const AmpVoicing& getVoicing() const noexcept { return voicing; }
    int getOversamplingFactor() const noexcept { return oversamplingFactor; }

    static const AmpVoicing& getVoicingRow (int voicing) noexcept;

    /** Gains of the drive stage for a drive value 0..1. */
    struct DriveStage
    {
        float driveGain = 1.0f;
        float secondStageGain = 1.0f;
        float outputNormaliser = 1.0f;
    };

    static DriveStage designDriveStage (const AmpVoicing& row, float shaperOffset, float drive) noexcept;
    static float firstStageCurve (int clipperType, float x) noexcept;
    static float secondStageCurve (int clipperType, float x) noexcept;

    // Read by the processor and the amp page.
    int voicingIndex = modern;
    std::atomic<float> driveLevel { 0.0f };
    Compressor compressor;

private:
    struct DcBlocker
    {
        double x1 = 0.0, y1 = 0.0;

        double process (double x, double coefficient) noexcept
        {
            y1 = coefficient * (x - x1 + y1);
            x1 = x;
            return y1;
        }

        /** process with the product spread over the sum, so that with fused multiply-add the
            recurrence through y1 is one operation long; within a double rounding of process. */
        double processSpread (double x, double coefficient) noexcept
        {
            y1 = coefficient * y1 + coefficient * (x - x1);
            x1 = x;
            return y1;
        }

        void reset() noexcept { x1 = y1 = 0.0; }
    };

    void runDrivenPath (float* samples, int numSamples) noexcept;
    void runToneAndOutput (float* output, int numSamples) noexcept;
    void applyDrive (float drive) noexcept;
    void designToneStack() noexcept;

    double sampleRate = 48000.0;
    double oversampledRate = 384000.0;
    int maxBlockSize = 512;
    int oversamplingFactor = 8;
    AmpVoicing voicing {};

    std::unique_ptr<HalfBandOversampler> oversampler;
    std::vector<float> cleanPath, drivenPath;

    double dcCoefficient = 0.0;
    DcBlocker inputBlocker;
    BiquadSection cleanAllPass;

    BiquadSection highPass1, highPass2, peak1, peak2, preShelf;
    double interStageCoefficient = 0.0;
    DcBlocker interStageBlocker;
    BiquadSection lowPass1, lowPass2, peak3;

    DriveStage driveStage;
    float shaperOffset = 0.0f;
    float level = 0.0f;
    float levelDecay = 0.0f;

    BiquadSection bassShelf, lowMidPeak, highMidPeak, trebleShelf, postLowShelf, postHighShelf;
    DcBlocker outputBlocker;

    AmpSettings settings;
    float appliedLow = -1.0f, appliedLowMid = -1.0f, appliedHighMid = -1.0f, appliedTreble = -1.0f;

    LinearSmoother driveRamp, lowRamp, lowMidRamp, highMidRamp, trebleRamp, mixRamp, masterRamp;
    int driveCounter = 0;
    int toneCounter = 0;
    float appliedDrive = -1.0f;
};
