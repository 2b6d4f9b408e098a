#include "engine/TharnokeProcessor.h"
#include "engine/dsp/Decibels.h"

// The processing frame: prepare, the per-block frame around the chain, and the full reset.

namespace
{
constexpr float clipLevel = 0.999f;
constexpr float limiterCeiling = 0.966f;
constexpr float outputGuard = 8.0f;


float coefficient (double seconds, double fs) noexcept
{
    return (float) std::exp (-1.0 / (seconds * fs));
}

float peakHold (float meter, float level, float release) noexcept
{
    return level > meter ? level : level + (meter - level) * release;
}

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

/** Hard clip that lets a NaN through, so the output guard still sees it. */
float hardClip (float x, float limit) noexcept
{
    if (x > limit)
        return limit;
    if (x < -limit)
        return -limit;
    return x;
}
} // namespace

void TharnokeProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    subBlockSize = maximumExpectedSamplesPerBlock < 1 ? 512 : juce::jlimit (32, 2048, maximumExpectedSamplesPerBlock);
    chainChannels = juce::jlimit (1, 2, getTotalNumOutputChannels());

    prepareChain();

    const int rampLength = LinearSmoother::samplesFor (0.03, sampleRate);
    for (auto* ramp : { &inputGain, &outputGain })
        ramp->setLength (rampLength);
    inputGain.reset (decibelsToGain (valueOf (raw.inGain)));
    outputGain.reset (decibelsToGain (valueOf (raw.output)));
    limiterRelease = coefficient (0.12, sampleRate);
    limiterGain = 1.0f;

    tunerMute.setLength (LinearSmoother::samplesFor (0.01, sampleRate));
    tunerMute.reset (tunerOn.load() ? 0.0f : 1.0f);

    meterRelease = coefficient (0.18, sampleRate);
    lowBandCoeff = (float) std::exp (-942.4777960769379 / sampleRate);
    clearMeterStates();
    onsetFast = onsetSlow = 0.0f;
    onsetHoldoff = 0;
    onsetFastRelease = coefficient (0.03, sampleRate);
    onsetSlowCoeff = coefficient (0.3, sampleRate);
    onsetHoldoffLength = (int) (0.08 * sampleRate);

    for (auto* v : { &monoBuffer, &subInput, &subOutput, &chainBuffer, &fadeBuffer, &expanderInput })
        v->assign ((size_t) subBlockSize, 0.0f);
    for (auto* b : { &cabBufferA, &cabBufferB, &dryBuffer })
        b->setSize (2, subBlockSize, false, true, true);

    bypassStep = (float) (1.0 / (0.015 * sampleRate));
    bypassMix = isOn (raw.bypass) ? 1.0f : 0.0f;

    resetDsp();
    setLatencySamples (0);
}

void TharnokeProcessor::clearMeterStates() noexcept
{
    inputMeter = outputMeter = ampMeter = 0.0f;
    lowBandFilter[0] = lowBandFilter[1] = 0.0f;
    lowBandMeter = 0.0f;
}

void TharnokeProcessor::resetDsp() noexcept
{
    resetChain();
    outputGain.reset (decibelsToGain (valueOf (raw.output)));
    voicingFading = false;
    fadePosition = 0;
    needsReset = false;
}

void TharnokeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numIn = juce::jmin (buffer.getNumChannels(), getTotalNumInputChannels());
    const int numOut = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
    const int n = buffer.getNumSamples();
    if (n < 1 || numOut < 1)
        return;

    const bool bypassOn = isOn (raw.bypass);

    if (bypassOn && bypassMix >= 1.0f)
    {
        // The tuner sees the switch on every block, so a switch-on here also drops what it queued before.
        feedTuner (numIn >= 1 ? buffer.getReadPointer (0) : nullptr, n);
        meterBypassedBlock (buffer, n, numIn);

        if (numIn == 0)
            buffer.clear();
        else if (numIn == 1 && ! buffer.hasBeenCleared())
            for (int c = 1; c < numOut; ++c)
                buffer.copyFrom (c, 0, buffer, 0, 0, n);

        needsReset = true;
        return;
    }

    // No input, or a host that calls before preparing: the work buffers are not there yet.
    if (numIn == 0 || monoBuffer.size() < (size_t) subBlockSize)
    {
        buffer.clear();
        return;
    }

    if (needsReset)
        resetDsp();

    updateChainParameters();
    outputGain.setTarget (decibelsToGain (valueOf (raw.output)));
    tunerMute.setTarget (tunerOn.load() ? 0.0f : 1.0f);

    for (int offset = 0; offset < n; offset += subBlockSize)
        processSubBlock (buffer, offset, juce::jmin (n - offset, subBlockSize), numIn, numOut, bypassOn);

    if (! buffer.hasBeenCleared())
        for (int c = numOut; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, n);
}

void TharnokeProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, int offset, int m, int numIn, int numOut,
                                         bool bypassOn) noexcept
{
    checkVoicing();
    mixInputToMono (buffer, offset, m, numIn);
    measureAutoGain (m);
    applyInputGain (m);
    feedTuner (monoBuffer.data(), m);

    processGate (m);
    detectOnsets (m);

    const bool captureDry = bypassOn || bypassMix > 0.0f;
    if (captureDry)
    {
        for (int c = 0; c < numOut; ++c)
        {
            const int dryChannel = juce::jmin (c, 1);
            if (buffer.hasBeenCleared())
                dryBuffer.clear (dryChannel, 0, m);
            else
                dryBuffer.copyFrom (dryChannel, 0, buffer, juce::jmin (c, numIn - 1), offset, m);
        }
    }

    runChain (m);
    applyOutputStage (m);
    feedAnalyser (m);

    // Output write, bypass cross-fade and the guard against non-finite output.
    bool failed = false;
    float rampEnd = bypassMix;
    for (int c = 0; c < numOut; ++c)
    {
        const float* wet = cabBufferA.getReadPointer (juce::jmin (c, chainChannels - 1));
        const float* dry = dryBuffer.getReadPointer (juce::jmin (c, 1));
        float* out = buffer.getWritePointer (c, offset);
        float k = bypassMix;

        for (int i = 0; i < m; ++i)
        {
            float y = wet[i];
            if (captureDry)
            {
                k = bypassOn ? juce::jmin (k + bypassStep, 1.0f) : juce::jmax (k - bypassStep, 0.0f);
                y = k * dry[i] + (1.0f - k) * y;
            }

            if (! std::isfinite (y))
            {
                y = 0.0f;
                failed = true;
            }
            out[i] = juce::jlimit (-outputGuard, outputGuard, y);
        }
        rampEnd = k;
    }
    if (captureDry)
        bypassMix = rampEnd;

    if (failed)
    {
        resetDsp();
        // A non-finite value may have reached the meters too; without this they would hold NaN for good.
        clearMeterStates();
        for (int c = 0; c < numOut; ++c)
            buffer.clear (c, offset, m);
    }
}

void TharnokeProcessor::mixInputToMono (const juce::AudioBuffer<float>& buffer, int offset, int m, int numIn) noexcept
{
    if (numIn < 1)
    {
        std::fill_n (monoBuffer.data(), m, 0.0f);
        return;
    }

    // A non-finite input sample becomes silence for that sample only.
    const float* in0 = buffer.getReadPointer (0, offset);
    const float* in1 = numIn >= 2 ? buffer.getReadPointer (1, offset) : nullptr;
    for (int i = 0; i < m; ++i)
    {
        const float x = in1 != nullptr ? 0.5f * (in0[i] + in1[i]) : in0[i];
        monoBuffer[(size_t) i] = finiteOrZero (x);
    }
}

void TharnokeProcessor::meterBypassedBlock (const juce::AudioBuffer<float>& buffer, int n, int numIn) noexcept
{
    // The input meter and its clip flag go on measuring what comes in, after the input gain as while playing
    // (before the first prepare there are no work buffers to do it with).
    if (monoBuffer.size() >= (size_t) subBlockSize)
    {
        for (int offset = 0; offset < n; offset += subBlockSize)
        {
            const int m = juce::jmin (n - offset, subBlockSize);
            mixInputToMono (buffer, offset, m, numIn);
            applyInputGain (m);

            // The analyser gets silence, so its spectrum falls as the output meter does.
            cabBufferA.clear (0, 0, m);
            feedAnalyser (m);
        }
    }

    // Nothing processed is heard: the output side shows nothing until bypass ends, and then starts from rest.
    outputMeter = ampMeter = lowBandMeter = 0.0f;
    lowBandFilter[0] = lowBandFilter[1] = 0.0f;
    for (auto* peak : { &outputPeak, &ampPeak, &lowBandPeak, &limiterGainReductionDb })
        peak->store (0.0f, std::memory_order_relaxed);
    outputClip.store (false, std::memory_order_relaxed);
    gateOpen.store (false, std::memory_order_relaxed);
}

void TharnokeProcessor::measureAutoGain (int m) noexcept
{
    if (autoGainState.load() != 1)
        return;

    // A new request restarts the measurement; the audio thread owns the accumulators.
    const int request = autoGainRequest.load();
    float peak = autoGainPeak.load (std::memory_order_relaxed);
    int count = autoGainSampleCount.load (std::memory_order_relaxed);
    if (request != autoGainRequestSeen)
    {
        autoGainRequestSeen = request;
        peak = 0.0f;
        count = 0;
    }

    for (int i = 0; i < m; ++i)
        peak = juce::jmax (peak, std::abs (monoBuffer[(size_t) i]));
    count += m;

    autoGainPeak.store (peak, std::memory_order_relaxed);
    autoGainSampleCount.store (count, std::memory_order_relaxed);

    if (count >= (int) (5.0 * sampleRate))
    {
        float result = 0.0f;
        if (peak > 1e-4f)
        {
            const float level = juce::jmax (20.0f * std::log10 (peak), -100.0f);
            result = juce::jlimit (-24.0f, 24.0f, -10.0f - level);
        }
        autoGainResultDb.store (result);

        // Publish only if no newer request arrived meanwhile.
        int measuring = 1;
        if (autoGainRequest.load() == request)
            autoGainState.compare_exchange_strong (measuring, 2);
    }
}

void TharnokeProcessor::applyInputGain (int m) noexcept
{
    inputGain.setTarget (decibelsToGain (valueOf (raw.inGain)));

    // The states are worked on in locals: stores to the buffer could otherwise hit them, so the
    // compiler would write them back and read them again every sample.
    auto gain = inputGain;
    float meter = inputMeter;
    float* const mono = monoBuffer.data();
    bool clipped = false;
    for (int i = 0; i < m; ++i)
    {
        const float x = mono[i] * gain.next();
        mono[i] = x;
        const float a = std::abs (x);
        clipped = clipped || a >= clipLevel;
        meter = peakHold (meter, a, meterRelease);
    }
    inputGain = gain;
    inputMeter = meter;

    if (clipped)
        inputClip.store (true, std::memory_order_relaxed);
    inputPeak.store (finiteOrZero (inputMeter), std::memory_order_relaxed);
}

void TharnokeProcessor::detectOnsets (int m) noexcept
{
    // Locals, and the onsets counted once a block: the counter's atomic add would otherwise make
    // the compiler write the states back and read them again every sample.
    float fast = onsetFast, slow = onsetSlow;
    int holdoff = onsetHoldoff, onsets = 0;
    const float* const mono = monoBuffer.data();
    for (int i = 0; i < m; ++i)
    {
        const float a = std::abs (mono[i]);
        fast = a > fast ? a : a + (fast - a) * onsetFastRelease;
        slow = fast + (slow - fast) * onsetSlowCoeff;

        if (holdoff > 0)
            --holdoff;
        else if (fast > 0.01f && fast > 2.2f * slow + 0.002f)
        {
            ++onsets;
            holdoff = onsetHoldoffLength;
        }
    }
    onsetFast = fast;
    onsetSlow = slow;
    onsetHoldoff = holdoff;
    if (onsets > 0)
        onsetCounter.fetch_add (onsets, std::memory_order_relaxed);
}

void TharnokeProcessor::applyOutputStage (int m) noexcept
{
    float* left = cabBufferA.getWritePointer (0);
    float* right = chainChannels == 2 ? cabBufferA.getWritePointer (1) : nullptr;

    // The states are worked on in locals: stores to the channels could otherwise hit them, so the
    // compiler would write them back and read them again every sample.
    auto gain = outputGain;
    for (int i = 0; i < m; ++i)
    {
        const float g = gain.next();
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }
    outputGain = gain;

    if (isOn (raw.limitOn))
    {
        float smallestGain = 1.0f;
        float limiter = limiterGain;
        for (int i = 0; i < m; ++i)
        {
            const float p = right != nullptr ? juce::jmax (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
            const float wanted = p > limiterCeiling ? limiterCeiling / p : 1.0f;
            limiter = wanted < limiter ? wanted : wanted + (limiter - wanted) * limiterRelease;
            smallestGain = juce::jmin (smallestGain, limiter);

            left[i] = hardClip (left[i] * limiter, limiterCeiling);
            if (right != nullptr)
                right[i] = hardClip (right[i] * limiter, limiterCeiling);
        }
        limiterGain = limiter;
        limiterGainReductionDb.store (smallestGain > 0.0f ? -juce::jmax (20.0f * std::log10 (smallestGain), -100.0f)
                                                           : 100.0f,
                                      std::memory_order_relaxed);
    }
    else
    {
        limiterGain = 1.0f;
        limiterGainReductionDb.store (0.0f, std::memory_order_relaxed);
    }

    auto mute = tunerMute;
    float meter = outputMeter, lowMeter = lowBandMeter;
    float low0 = lowBandFilter[0], low1 = lowBandFilter[1];
    bool clipped = false;
    for (int i = 0; i < m; ++i)
    {
        const float t = mute.next();
        if (t < 1.0f)
        {
            left[i] *= t;
            if (right != nullptr)
                right[i] *= t;
        }

        const float l = left[i];
        const float p = right != nullptr ? juce::jmax (std::abs (l), std::abs (right[i])) : std::abs (l);
        clipped = clipped || p >= clipLevel;
        meter = peakHold (meter, p, meterRelease);

        low0 = l + (low0 - l) * lowBandCoeff;
        low1 = low0 + (low1 - low0) * lowBandCoeff;
        lowMeter = peakHold (lowMeter, std::abs (low1), meterRelease);
    }
    tunerMute = mute;
    outputMeter = meter;
    lowBandMeter = lowMeter;
    lowBandFilter[0] = low0;
    lowBandFilter[1] = low1;

    if (clipped)
        outputClip.store (true, std::memory_order_relaxed);
    outputPeak.store (finiteOrZero (outputMeter), std::memory_order_relaxed);
    lowBandPeak.store (finiteOrZero (lowBandMeter), std::memory_order_relaxed);
}

void TharnokeProcessor::feedAnalyser (int m) noexcept
{
    float staging[analyserChunk];
    int taken = 0;
    const float* left = cabBufferA.getReadPointer (0);

    for (int i = 0; i < m; ++i)
    {
        analyserToggle = ! analyserToggle;
        if (analyserToggle && taken < analyserChunk)
            staging[taken++] = finiteOrZero (left[i]);
    }

    const auto scope = analyserFifo.write (taken);
    std::copy_n (staging, scope.blockSize1, analyserBuffer.data() + scope.startIndex1);
    std::copy_n (staging + scope.blockSize1, scope.blockSize2, analyserBuffer.data() + scope.startIndex2);
}
