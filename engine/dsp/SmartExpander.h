#pragma once

#include "engine/dsp/BiquadSection.h"
#include "engine/dsp/CongruentialRandom.h"
#include "engine/dsp/LinearSmoother.h"
#include "engine/dsp/SmartExpanderSide.h"

/** Widens the finished stereo mix with two extra "takes" of the clean DI: each high-passed, levelled,
    delayed by about 9 ms (left) and 15 ms (right) with its own slow timing drift, level wobble and tone,
    and panned hard to its side. The takes follow the loudness of the mix; the amount sets them from
    -18 dB below it up to the same loudness. */
class SmartExpander
{
public:
    static constexpr std::uint64_t randomSeed = 1984;

    /** Sizes the delay lines and designs every filter; the block size is not needed. */
    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;

    /** amount 0..1 ("expander" / 100); 0 switches the takes off even when on. */
    void setParameters (bool on, float amount) noexcept;

    /** One DI sample through the high-pass and the leveller. */
    float levelDi (float di) noexcept;

    /** One step of the mix-to-DI loudness follower; returns the ratio (0.03..60). */
    float updateLoudnessRatio (float di, float mix) noexcept;

    /** Adds the two takes of the DI block to left and right. */
    void process (const float* di, float* left, float* right, int numSamples) noexcept;

    /** The idle path (expander off or mono chain): keeps the leveller, the loudness follower and the
        delay lines current without output, so switching on starts from a filled state. right may be
        null, the mix is then left alone. */
    void feedDelayLines (const float* di, const float* left, const float* right, int numSamples) noexcept;

    /** True while the on ramp's value or target is above 0; otherwise feedDelayLines is the path to call. */
    bool isActive() const noexcept { return onRamp.current > 0.0f || onRamp.target > 0.0f; }

private:
    /** process for each CPU level (CpuLevel.h), and the body they share. */
    void processPortable (const float* di, float* left, float* right, int numSamples) noexcept;
    void processAvx2 (const float* di, float* left, float* right, int numSamples) noexcept;
    void processBody (const float* di, float* left, float* right, int numSamples) noexcept;

    /** New random drift and wobble targets for a take, and the time until the next ones. */
    void drawTargets (SmartExpanderSide& side) noexcept;
    /** Writes a run into the line from its write index on, without moving the index. */
    static void writeRun (SmartExpanderSide& side, const float* input, int numSamples) noexcept;
    void writeDelayLines (float input) noexcept;

    static constexpr int maxChunk = 64;

    double sampleRate = 48000.0;
    int chunkLength = maxChunk; // process runs in chunks short enough not to overwrite what it reads
    SmartExpanderSide sides[2];
    BiquadSection diHighPass[2];
    BiquadSection mixDetectorHighPass, diDetectorHighPass;
    float levellerGain = 1.0f;
    float levellerEnvelope = 0.0f;
    float levellerAttack = 0.0f, levellerRelease = 0.0f;
    float mixEnvelope = 0.0f, diEnvelope = 0.0f;
    float detectorCoefficient = 0.0f;
    float ratio = 1.0f;
    float ratioCoefficient = 0.0f;
    float levelDb = -9.0f;
    LinearSmoother onRamp;

    // Runs on across resets and prepares: every session starts the same sequence, never a repeat of it.
    CongruentialRandom random{randomSeed};
};
