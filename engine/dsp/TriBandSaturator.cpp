#include "engine/dsp/TriBandSaturator.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Per band: drive range in dB and the level at which the normaliser matches in and out.
constexpr float driveRangeDb[3] = { 22.0f, 30.0f, 30.0f };
constexpr float referenceLevel[3] = { 0.18f, 0.12f, 0.06f };

enum CurveType
{
    tube = 0,
    tape = 1,
    fuzz = 2
};

template <int type>
inline float curve (float x) noexcept
{
    if constexpr (type == tape)
    {
        return std::tanh (x);
    }
    else if constexpr (type == fuzz)
    {
        const float u = 1.6f * x + 0.15f;
        const float u2 = u * u;
        return u / std::cbrt (std::sqrt (1.0f + u2 * u2 * u2));
    }
    else
    {
        // The offset and the softer negative knee make the curve asymmetric (even harmonics).
        const float u = x + 0.25f;
        const float u2 = u * u;
        if (u >= 0.0f)
            return u / std::sqrt (1.0f + 1.4f * u2);
        return u / std::sqrt (std::sqrt (1.0f + u2 * u2));
    }
}
} // namespace

TriBandSaturator::TriBandSaturator()
{
    // Unity until the first settings arrive, so a first switch-on does not swell from silence.
    outputGain.reset (1.0f);
}

TriBandSaturator::~TriBandSaturator() = default;

float TriBandSaturator::shape (int type, float x) noexcept
{
    switch (type)
    {
        case tape: return curve<tape> (x);
        case fuzz: return curve<fuzz> (x);
        default: return curve<tube> (x);
    }
}

void TriBandSaturator::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = std::max (1, newBlockSize);

    const int stages = sampleRate <= 50000.0 ? 3 : (sampleRate <= 100000.0 ? 2 : 1);
    oversamplingFactor = 1 << stages;
    oversampledRate = sampleRate * oversamplingFactor;

    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        1, (size_t) stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler->initProcessing ((size_t) blockSize);

    wetBuffer.setSize (1, blockSize);
    dryBuffer.setSize (1, blockSize);

    const int slowSteps = LinearSmoother::controlStepsFor (0.04, sampleRate);
    for (auto& band : bands)
    {
        band.drive.setLength (slowSteps);
        band.mix.setLength (LinearSmoother::samplesFor (0.03, oversampledRate));
    }

    lowCrossover.setLength (slowSteps);
    highCrossover.setLength (slowSteps);
    outputGain.setLength (LinearSmoother::samplesFor (0.03, sampleRate));
    onRamp.setLength (LinearSmoother::samplesFor (0.03, sampleRate));

    levelDecay = (float) std::exp (-1.0 / (0.15 * oversampledRate));

    const double dcCoefficient = std::exp (-twoPi * std::min (0.49 * oversampledRate, 10.0) / oversampledRate);
    for (auto& band : bands)
        band.dcBlocker.coefficient = dcCoefficient;

    reset();
}

void TriBandSaturator::reset() noexcept
{
    if (oversampler != nullptr)
        oversampler->reset();

    lowMidSplit.reset();
    midHighSplit.reset();
    lowAllPass.reset();

    for (auto& band : bands)
    {
        band.dcBlocker.previousInput = 0.0;
        band.dcBlocker.previousOutput = 0.0;
        band.drive.snap();
        band.mix.snap();
        band.lastDrive = -1.0f;
        band.level = 0.0f;
    }

    lowCrossover.snap();
    highCrossover.snap();
    outputGain.snap();
    onRamp.snap();

    lastLowCrossover = -1.0f;
    lastHighCrossover = -1.0f;
    controlCounter = 0;
}

void TriBandSaturator::setParameters (const SaturationSettings& s) noexcept
{
    const float drives[3] = { s.lowDrive, s.midDrive, s.highDrive };
    const float mixes[3] = { s.lowMix, s.midMix, s.highMix };

    const float low = std::clamp (s.lowCrossover, 60.0f, 1000.0f);
    const float high = std::min (std::max (s.highCrossover, 2.0f * low), 8000.0f);

    if (s.enabled && isFullyOff())
    {
        // Switched on from off: start at the settings instead of ramping from where it stopped.
        reset();

        for (int b = 0; b < 3; ++b)
        {
            bands[b].drive.reset (std::clamp (drives[b], 0.0f, 1.0f));
            bands[b].mix.reset (std::clamp (mixes[b], 0.0f, 1.0f));
        }

        lowCrossover.reset (low);
        highCrossover.reset (high);
    }

    const int newType = std::clamp (s.type, 0, 2);
    if (newType != curveType)
    {
        curveType = newType;

        // The normalisers belong to the curve: recompute them at the next control step.
        for (auto& band : bands)
            band.lastDrive = -1.0f;
    }

    for (int b = 0; b < 3; ++b)
    {
        bands[b].drive.setTarget (std::clamp (drives[b], 0.0f, 1.0f));
        bands[b].mix.setTarget (std::clamp (mixes[b], 0.0f, 1.0f));
    }

    lowCrossover.setTarget (low);
    highCrossover.setTarget (high);

    const float outputDb = s.outputDb;
    outputGain.setTarget (outputDb <= -100.0f ? 0.0f : std::pow (10.0f, outputDb / 20.0f));
    onRamp.setTarget (s.enabled ? 1.0f : 0.0f);
}

void TriBandSaturator::updateDrive (int b) noexcept
{
    auto& band = bands[b];
    const float d = band.drive.next();

    if (std::abs (d - band.lastDrive) < 1e-5f)
        return;

    band.lastDrive = d;
    band.driveGain = std::pow (10.0f, driveRangeDb[b] * d / 20.0f);

    const float reference = referenceLevel[b];
    const float swing = std::abs (shape (curveType, reference * band.driveGain) - shape (curveType, 0.0f));
    band.normaliser = swing > 1e-7f ? reference / swing : 1.0f;
}

void TriBandSaturator::controlUpdate() noexcept
{
    const float low = lowCrossover.next();
    const float high = highCrossover.next();

    if (std::abs (low - lastLowCrossover) > 0.01f || std::abs (high - lastHighCrossover) > 0.01f)
    {
        lastLowCrossover = low;
        lastHighCrossover = high;
        lowMidSplit.setup (oversampledRate, low);
        midHighSplit.setup (oversampledRate, high);
        makeAllPass (lowAllPass, oversampledRate, high);
    }

    for (int b = 0; b < 3; ++b)
        updateDrive (b);
}

template <int type>
void TriBandSaturator::processOversampled (float* data, int numOversampled) noexcept
{
    float peak[3] = { 0.0f, 0.0f, 0.0f };
    const int period = controlStep * oversamplingFactor;

    // Cut the block at the control steps, so the per-sample loop runs free of control work.
    for (int i = 0; i < numOversampled;)
    {
        if (--controlCounter <= 0)
        {
            controlCounter = period;
            controlUpdate();
        }

        const int length = std::min (controlCounter, numOversampled - i);
        controlCounter -= length - 1;
        processSegment<type> (data + i, length, peak);
        i += length;
    }

    const float blockDecay = (float) std::pow ((double) levelDecay, (double) numOversampled);

    for (int b = 0; b < 3; ++b)
    {
        auto& band = bands[b];
        band.level = peak[b] > band.level ? peak[b] : band.level * blockDecay;
        bandLevel[b] = std::isfinite (band.level) ? band.level : 0.0f;
    }
}

template <int type>
void TriBandSaturator::processSegment (float* data, int length, float* peak) noexcept
{
    // Two passes over the segment: the crossover sections first, then each band's curve, blocker
    // and mix. Short independent loops over local copies overlap far better in the CPU than one
    // long per-sample chain through nine sections and three curves.
    float split[3][maxSegment];

    {
        auto lowMid = lowMidSplit;
        auto midHigh = midHighSplit;
        auto allPass = lowAllPass;

        // The nine sections run as a four-stage pipeline, each stage one sample behind the one
        // before it, so the sections of one iteration do not wait for each other. Every section
        // still sees its samples in order with the same arithmetic.
        float lowA[maxSegment], highA[maxSegment], lowB[maxSegment], rest[maxSegment];
        float midC[maxSegment], highC[maxSegment];

        for (int i = 0; i < length + 3; ++i)
        {
            if (i < length)
            {
                lowA[i] = lowMid.lowPass1.process (data[i]);
                highA[i] = lowMid.highPass1.process (data[i]);
            }

            if (const int j = i - 1; j >= 0 && j < length)
            {
                lowB[j] = lowMid.lowPass2.process (lowA[j]);
                rest[j] = lowMid.highPass2.process (highA[j]);
            }

            // The all-pass gives the low band the phase turn of the mid/high split, so the bands sum flat.
            if (const int j = i - 2; j >= 0 && j < length)
            {
                split[0][j] = allPass.process (lowB[j]);
                midC[j] = midHigh.lowPass1.process (rest[j]);
                highC[j] = midHigh.highPass1.process (rest[j]);
            }

            if (const int j = i - 3; j >= 0)
            {
                split[1][j] = midHigh.lowPass2.process (midC[j]);
                split[2][j] = midHigh.highPass2.process (highC[j]);
            }
        }

        lowMidSplit = lowMid;
        midHighSplit = midHigh;
        lowAllPass = allPass;
    }

    const float zero = curve<type> (0.0f);

    for (int b = 0; b < 3; ++b)
    {
        auto& band = bands[b];
        float* y = split[b];
        auto mix = band.mix;
        auto dc = band.dcBlocker;
        float bandPeak = peak[b];

        if (mix.countdown == 0 && mix.current <= 0.0f)
        {
            // Mix resting at zero: the band passes clean and the blocker's output decays.
            for (int i = 0; i < length; ++i)
            {
                dc.previousOutput = dc.coefficient * (dc.previousOutput - dc.previousInput);
                dc.previousInput = 0.0;
                bandPeak = std::max (bandPeak, std::abs (y[i]));
            }
        }
        else
        {
            const float gain = band.driveGain;
            const float normaliser = band.normaliser;

            for (int i = 0; i < length; ++i)
            {
                const float m = mix.next();

                if (m > 0.0f)
                {
                    const double s = (curve<type> (y[i] * gain) - zero) * normaliser;
                    const double out = dc.coefficient * (s - dc.previousInput + dc.previousOutput);
                    dc.previousInput = s;
                    dc.previousOutput = out;
                    y[i] = (float) (y[i] + m * (out - y[i]));
                }
                else
                {
                    dc.previousOutput = dc.coefficient * (dc.previousOutput - dc.previousInput);
                    dc.previousInput = 0.0;
                }

                bandPeak = std::max (bandPeak, std::abs (y[i]));
            }
        }

        band.mix = mix;
        band.dcBlocker = dc;
        peak[b] = bandPeak;
    }

    for (int i = 0; i < length; ++i)
        data[i] = split[0][i] + split[1][i] + split[2][i];
}

void TriBandSaturator::process (float* samples, int numSamples) noexcept
{
    if (oversampler == nullptr || isFullyOff())
        return;

    const int n = std::min (numSamples, blockSize);
    if (n <= 0)
        return;

    float* wet = wetBuffer.getWritePointer (0);
    float* dry = dryBuffer.getWritePointer (0);
    std::copy (samples, samples + n, wet);
    std::copy (samples, samples + n, dry);

    auto wetBlock = juce::dsp::AudioBlock<float> (wetBuffer).getSubBlock (0, (size_t) n);
    auto up = oversampler->processSamplesUp (wetBlock);
    float* oversampled = up.getChannelPointer (0);
    const int numOversampled = (int) up.getNumSamples();

    switch (curveType)
    {
        case tape: processOversampled<tape> (oversampled, numOversampled); break;
        case fuzz: processOversampled<fuzz> (oversampled, numOversampled); break;
        default: processOversampled<tube> (oversampled, numOversampled); break;
    }

    oversampler->processSamplesDown (wetBlock);

    for (int i = 0; i < n; ++i)
    {
        const float on = onRamp.next();
        const float g = outputGain.next();
        samples[i] = dry[i] + on * (g * wet[i] - dry[i]);
    }

    if (isFullyOff())
        reset();
}
