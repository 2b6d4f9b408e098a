#include "engine/dsp/SmartExpander.h"
#include "engine/dsp/CpuLevel.h"
#include "engine/dsp/Decibels.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr float levellerThreshold = 0.0316f; // -30 dBFS
constexpr float levellerStrength = 0.75f;    // share of the excess level removed
constexpr float detectorFloor = 1e-5f;
constexpr float mixFloor = 1e-6f;
constexpr float minRatio = 0.03f, maxRatio = 60.0f;
constexpr double wobbleDepth = 0.07;
constexpr double driftSeconds = 0.6;
constexpr double butterworthQ = 0.7071;

float onePoleCoefficient (double ms, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (std::max (ms, 0.01) * 0.001 * sampleRate));
}

struct Voice
{
    double baseDelayMs, driftDepthMs;
    double peakHz, peakQ, peakDb;
    double shelfHz, shelfQ, shelfDb;
    double lowPassHz;
};

// Two different takes: timing and colour set apart so they never sound like one chorused copy.
constexpr Voice voices[2] = {
    {9.0, 0.35, 380.0, 0.9, -2.0, 2600.0, 0.7, 2.5, 11000.0},
    {15.0, 0.45, 720.0, 0.8, 1.5, 3800.0, 0.7, -2.0, 7500.0},
};
} // namespace

void SmartExpander::prepare (double newSampleRate, int /*blockSize*/)
{
    assert (newSampleRate > 0.0);
    sampleRate = newSampleRate;

    double longestDelayMs = 0.0;
    for (int s = 0; s < 2; ++s)
    {
        auto& side = sides[s];
        const auto& voice = voices[s];
        side.delayLine.assign ((size_t) (8 + (int) (0.04 * sampleRate)), 0.0f);
        side.baseDelayMs = voice.baseDelayMs;
        side.driftDepthMs = voice.driftDepthMs;
        longestDelayMs = std::max (longestDelayMs, voice.baseDelayMs + voice.driftDepthMs);
        makePeak (side.tone[0], sampleRate, voice.peakHz, voice.peakQ, voice.peakDb);
        makeHighShelf (side.tone[1], sampleRate, voice.shelfHz, voice.shelfQ, voice.shelfDb);
        makeLowPass (side.tone[2], sampleRate, voice.lowPassHz, butterworthQ);
    }

    // A chunk's writes must not reach the oldest samples its reads still need (the cubic read
    // reaches one sample further back).
    const int unread = (int) sides[0].delayLine.size() - (int) std::ceil (longestDelayMs * 0.001 * sampleRate) - 2;
    chunkLength = std::clamp (unread, 1, maxChunk);

    // Fourth-order Butterworth high-pass keeps the DI's lows out of the sides.
    makeHighPass (diHighPass[0], sampleRate, 140.0, 0.5412);
    makeHighPass (diHighPass[1], sampleRate, 140.0, 1.3066);
    makeHighPass (mixDetectorHighPass, sampleRate, 200.0, butterworthQ);
    makeHighPass (diDetectorHighPass, sampleRate, 200.0, butterworthQ);

    levellerAttack = onePoleCoefficient (6.0, sampleRate);
    levellerRelease = onePoleCoefficient (150.0, sampleRate);
    detectorCoefficient = onePoleCoefficient (350.0, sampleRate);
    ratioCoefficient = onePoleCoefficient (250.0, sampleRate);
    onRamp.setLength (LinearSmoother::samplesFor (0.05, sampleRate));

    reset();
}

void SmartExpander::reset() noexcept
{
    for (auto& side : sides)
    {
        std::fill (side.delayLine.begin(), side.delayLine.end(), 0.0f);
        side.writeIndex = 0;
        side.drift = side.driftTarget = 0.0;
        side.wobble = side.wobbleTarget = 0.0;
        side.countdown = 0;
        for (auto& section : side.tone)
            section.reset();
    }

    onRamp.snap();
    diHighPass[0].reset();
    diHighPass[1].reset();
    mixDetectorHighPass.reset();
    diDetectorHighPass.reset();
    levellerEnvelope = 0.0f;
    mixEnvelope = diEnvelope = 0.0f;
    ratio = 1.0f;
}

void SmartExpander::setParameters (bool on, float amount) noexcept
{
    const float a = std::clamp (amount, 0.0f, 1.0f);
    levelDb = 18.0f * a - 18.0f;
    onRamp.setTarget (on && a > 0.0f ? 1.0f : 0.0f);
}

float SmartExpander::levelDi (float di) noexcept
{
    const float g = diHighPass[1].process (diHighPass[0].process (di));
    const float magnitude = std::abs (g);

    const float k = levellerEnvelope < magnitude ? levellerAttack : levellerRelease;
    levellerEnvelope = magnitude + (levellerEnvelope - magnitude) * k;

    // Above -30 dBFS the level is pulled three quarters of the way down to it.
    levellerGain =
        levellerEnvelope > levellerThreshold ? std::pow (levellerThreshold / levellerEnvelope, levellerStrength) : 1.0f;
    return g * levellerGain;
}

float SmartExpander::updateLoudnessRatio (float di, float mix) noexcept
{
    const float hm = std::abs (mixDetectorHighPass.process (mix));
    const float hd = std::abs (diDetectorHighPass.process (di));
    mixEnvelope = hm + (mixEnvelope - hm) * detectorCoefficient;
    diEnvelope = hd + (diEnvelope - hd) * detectorCoefficient;

    // With no DI to compare against, the ratio holds what it last knew.
    if (diEnvelope > detectorFloor && mixEnvelope > mixFloor)
    {
        const float u = std::clamp (mixEnvelope / diEnvelope, minRatio, maxRatio);
        ratio = u + (ratio - u) * ratioCoefficient;
    }
    return ratio;
}

void SmartExpander::drawTargets (SmartExpanderSide& side) noexcept
{
    const double u1 = random.nextUnit();
    const double u2 = random.nextUnit();
    const double u3 = random.nextUnit();
    side.driftTarget = (2.0 * u1 - 1.0) * side.driftDepthMs;
    side.wobbleTarget = (2.0 * u2 - 1.0) * wobbleDepth;
    side.countdown = (int) ((u3 + 0.5) * sampleRate); // next targets in 0.5 .. 1.5 s
}

void SmartExpander::writeRun (SmartExpanderSide& side, const float* input, int numSamples) noexcept
{
    // From the write index on, wrapping at the end of the line; the index itself stays.
    const int size = (int) side.delayLine.size();
    const int first = std::min (numSamples, size - side.writeIndex);
    std::copy_n (input, first, side.delayLine.data() + side.writeIndex);
    std::copy_n (input + first, numSamples - first, side.delayLine.data());
}

void SmartExpander::writeDelayLines (float input) noexcept
{
    for (auto& side : sides)
    {
        side.delayLine[(size_t) side.writeIndex] = input;
        if (++side.writeIndex >= (int) side.delayLine.size())
            side.writeIndex = 0;
    }
}

THARNOKE_ALWAYS_INLINE void SmartExpander::processBody (const float* di, float* left, float* right,
                                                        int numSamples) noexcept
{
    if (sides[0].delayLine.empty())
        return; // not prepared

    const float levelLin = decibelsToGain (levelDb);
    const double driftFollow = 1.0 - std::exp (-1.0 / (driftSeconds * sampleRate));
    const double samplesPerMs = sampleRate / 1000.0;

    // In chunks, each run in steps with short loops: the levelled DI and the take gains, the writes
    // into the lines, the drifting reads, then the tone and the sum. The reads lag by more than a
    // sample and the chunk is too short for its writes to wrap round to the oldest samples the
    // reads need, so this gives the same takes as going sample by sample.
    float levelled[maxChunk], gains[maxChunk], reads[2][maxChunk];
    double positions[2][maxChunk], wobbles[2][maxChunk];

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        const float* const x = di + start;
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < n; ++i)
        {
            levelled[i] = levelDi (x[i]);
            updateLoudnessRatio (x[i] * levellerGain, 0.5f * (l[i] + r[i]));
            gains[i] = levelLin * onRamp.next() * ratio;
        }

        for (auto& side : sides)
            writeRun (side, levelled, n);

        // The drift and wobble of both takes, held in locals so their recurrences stay in
        // registers; the left take draws its random targets before the right one.
        const int size = (int) sides[0].delayLine.size();
        int newest = sides[0].writeIndex;
        double drift[2] = {sides[0].drift, sides[1].drift}, wobble[2] = {sides[0].wobble, sides[1].wobble};
        for (int i = 0; i < n; ++i)
        {
            for (int s = 0; s < 2; ++s)
            {
                auto& side = sides[s];
                if (--side.countdown < 1)
                    drawTargets (side);
                drift[s] += (side.driftTarget - drift[s]) * driftFollow;
                wobble[s] += (side.wobbleTarget - wobble[s]) * driftFollow;
                positions[s][i] = newest - (drift[s] + side.baseDelayMs) * samplesPerMs;
                wobbles[s][i] = 1.0 + wobble[s];
            }
            if (++newest >= size)
                newest = 0;
        }

        for (int s = 0; s < 2; ++s)
        {
            sides[s].drift = drift[s];
            sides[s].wobble = wobble[s];
            for (int i = 0; i < n; ++i)
                reads[s][i] = sides[s].readCubic (positions[s][i]);
        }

        for (int i = 0; i < n; ++i)
        {
            double wetLeft = reads[0][i], wetRight = reads[1][i];
            for (int k = 0; k < 3; ++k)
            {
                wetLeft = sides[0].tone[k].processUnrounded (wetLeft);
                wetRight = sides[1].tone[k].processUnrounded (wetRight);
            }
            const auto tonedLeft = (float) wetLeft, tonedRight = (float) wetRight;
            l[i] += (float) (wobbles[0][i] * tonedLeft) * gains[i];
            r[i] += (float) (wobbles[1][i] * tonedRight) * gains[i];
        }

        for (auto& side : sides)
            side.writeIndex = (side.writeIndex + n) % size;
    }
}

void SmartExpander::processPortable (const float* di, float* left, float* right, int numSamples) noexcept
{
    processBody (di, left, right, numSamples);
}

THARNOKE_TARGET_AVX2 void SmartExpander::processAvx2 (const float* di, float* left, float* right,
                                                      int numSamples) noexcept
{
    processBody (di, left, right, numSamples);
}

void SmartExpander::process (const float* di, float* left, float* right, int numSamples) noexcept
{
    const auto version = tn::cpu::pick (&SmartExpander::processPortable, &SmartExpander::processAvx2);
    (this->*version) (di, left, right, numSamples);
}

void SmartExpander::feedDelayLines (const float* di, const float* left, const float* right, int numSamples) noexcept
{
    if (sides[0].delayLine.empty())
        return; // not prepared

    for (int i = 0; i < numSamples; ++i)
    {
        const float v = levelDi (di[i]);
        const float mix = right != nullptr ? 0.5f * (left[i] + right[i]) : left[i];
        updateLoudnessRatio (di[i] * levellerGain, mix);
        writeDelayLines (v);
    }
}
