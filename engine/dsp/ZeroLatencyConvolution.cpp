/*
 * Runs a convolution whose response can be swapped while audio plays. The message thread's
 * setImpulseResponse and prepare stop the loader thread, free the engines, build the first engine
 * synchronously and restart the loader. The audio thread hands a response over through request and
 * requestWaiting. The loader builds an engine from it and publishes it in ready, and process
 * installs it and crossfades from the old engine. Engines the audio thread has finished with move
 * through parked into retired, where the loader deletes them.
 */
#include "engine/dsp/ZeroLatencyConvolution.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
constexpr double fadeSeconds = 0.05;
// How often an idle loader wakes to free a retired engine and look for a request.
constexpr auto loaderPollInterval = std::chrono::milliseconds (5);

/** The response as it plays: the channels asked for (an empty one becomes a unit impulse), at
    the processing rate. */
juce::AudioBuffer<float> responseAtRate (const juce::AudioBuffer<float>& source, double sourceRate, bool stereo,
                                         double rate)
{
    // Extra source channels are dropped: a four-channel source asked for stereo keeps channels 0
    // and 1, and asked for mono keeps only channel 0.
    const int channels = std::min (source.getNumChannels(), stereo ? 2 : 1);
    juce::AudioBuffer<float> response (std::max (1, channels), std::max (1, source.getNumSamples()));
    response.clear();

    if (channels == 0 || source.getNumSamples() == 0)
        response.setSample (0, 0, 1.0f);
    else
        for (int c = 0; c < channels; ++c)
            response.copyFrom (c, 0, source, c, 0, source.getNumSamples());

    if (sourceRate == rate)
        return response;

    // Source samples per output sample. For a 44100 Hz response played at 96000 Hz, ratio =
    // 0.459375, so 1000 samples become round(1000 / 0.459375) = 2177.
    const double ratio = sourceRate / rate;
    // Neither source copies or owns its input: memory reads response in place, and resampler does
    // not delete the stack-owned memory.
    juce::MemoryAudioSource memory (response, false);
    juce::ResamplingAudioSource resampler (&memory, false, response.getNumChannels());
    const int length = juce::roundToInt (std::max (1.0, response.getNumSamples() / ratio));
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (length, sourceRate);

    juce::AudioBuffer<float> resampled (response.getNumChannels(), length);
    resampler.getNextAudioBlock ({&resampled, 0, length});
    // Upsampling by 2 doubles the sample count at about the same amplitude, which roughly doubles
    // the convolution's sum; scaling by the ratio (0.5) brings it back.
    resampled.applyGain ((float) ratio);
    return resampled;
}
} // namespace

ZeroLatencyConvolution::~ZeroLatencyConvolution()
{
    // The loader must be joined first, because it also frees engines from ready and retired.
    stopLoader();
    deleteEngines();
}

//==============================================================================
void ZeroLatencyConvolution::setImpulseResponse (juce::AudioBuffer<float>&& response, double responseSampleRate,
                                                 bool stereo)
{
    stopLoader();
    // A pending audio-thread request is dropped so that prepare does not replace this response
    // with it; the loader stays stopped until the next prepare.
    requestWaiting.store (false, std::memory_order_relaxed);
    request.buffer = juce::AudioBuffer<float>();
    source.buffer = std::move (response);
    source.sampleRate = responseSampleRate;
    source.stereo = stereo;
}

void ZeroLatencyConvolution::prepare (double newSampleRate, int newMaximumBlockSize, int newNumChannels)
{
    stopLoader();
    deleteEngines();

    // A response the loader had not taken yet is newer than the one it built from.
    if (requestWaiting.exchange (false, std::memory_order_acq_rel))
    {
        source.buffer = std::move (request.buffer);
        source.sampleRate = request.sampleRate;
        source.stereo = request.stereo;
    }

    // Rates that are not finite or not positive fall back to 48000. The channel count is clamped
    // to 1..2 because process passes exactly two chunk pointers.
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 48000.0;
    maximumBlockSize = std::max (1, newMaximumBlockSize);
    numChannels = std::clamp (newNumChannels, 1, 2);
    fadeBuffer.setSize (numChannels, maximumBlockSize);
    // At 48000 Hz this gives 2400 samples, and never fewer than 1, so the gain division in
    // processChunk is safe.
    fadeLength = std::max (1, (int) std::floor (fadeSeconds * sampleRate));
    fadeRemaining = 0;

    // A null engine here leaves process passing the signal dry until a later response builds.
    current = build (source);
    prepared = true;
    startLoader();
}

PartitionedConvolution* ZeroLatencyConvolution::build (const Response& response) const
{
    try
    {
        const auto playing = responseAtRate (response.buffer, response.sampleRate, response.stereo, sampleRate);
        return new PartitionedConvolution (playing.getArrayOfReadPointers(), playing.getNumChannels(),
                                           playing.getNumSamples(), numChannels);
    }
    catch (const std::exception&)
    {
        // Out of memory: keep playing what plays.
        return nullptr;
    }
}

//==============================================================================
void ZeroLatencyConvolution::startLoader()
{
    // Cleared before spawning, or the true left by stopLoader would end the new thread at once.
    loaderShouldStop.store (false);
    loader = std::thread ([this] { runLoader(); });
}

void ZeroLatencyConvolution::stopLoader()
{
    // No running thread (before prepare, or already stopped) makes this a no-op, so the
    // destructor, setImpulseResponse and prepare may all call it.
    if (! loader.joinable())
        return;

    loaderShouldStop.store (true);
    loader.join();
}

void ZeroLatencyConvolution::runLoader()
{
    while (! loaderShouldStop.load())
    {
        // Deleting null does nothing, so an empty slot costs one exchange.
        delete retired.exchange (nullptr, std::memory_order_acq_rel);

        // The acquire pairs with the release in loadImpulseResponse, so request's contents written
        // by the audio thread are visible here.
        if (requestWaiting.load (std::memory_order_acquire))
        {
            source.buffer = std::move (request.buffer);
            source.sampleRate = request.sampleRate;
            source.stereo = request.stereo;

            // A newer engine replaces one the audio thread has not picked up yet. The request
            // slot is given back only now, so a new response waits in the hand-over meanwhile.
            if (auto* engine = build (source))
                delete ready.exchange (engine, std::memory_order_acq_rel);
            // The flag is cleared even when build failed; the old engine then keeps playing and
            // source holds the failed response.
            requestWaiting.store (false, std::memory_order_release);
            // This skips the sleep, so a newer request or retired engine is handled without the 5
            // ms wait.
            continue;
        }

        std::this_thread::sleep_for (loaderPollInterval);
    }
}

void ZeroLatencyConvolution::deleteEngines()
{
    // Only reached with the loader stopped, so nothing else touches the engines or slots.
    for (auto* engine : {current, previous, parked})
        delete engine;
    current = previous = parked = nullptr;
    delete ready.exchange (nullptr);
    delete retired.exchange (nullptr);
    fadeRemaining = 0;
}

//==============================================================================
void ZeroLatencyConvolution::loadImpulseResponse (juce::AudioBuffer<float>&& response, double responseSampleRate,
                                                  bool stereo) noexcept
{
    jassert (canTakeImpulseResponse());
    request.buffer = std::move (response);
    request.sampleRate = responseSampleRate;
    request.stereo = stereo;
    // The release publishes the buffer to the loader; from here until the loader clears the flag,
    // the audio thread must not touch request.
    requestWaiting.store (true, std::memory_order_release);
}

void ZeroLatencyConvolution::reset() noexcept
{
    if (current != nullptr)
        current->reset();

    if (previous != nullptr)
    {
        // Ending the fade moves the old engine out so it can be retired; if retired is still full,
        // it waits in parked.
        parked = previous;
        previous = nullptr;
    }

    fadeRemaining = 0;
    retireParkedEngine();
}

void ZeroLatencyConvolution::retireParkedEngine() noexcept
{
    PartitionedConvolution* empty = nullptr;
    // Succeeds only while retired is empty; otherwise parked is kept and retried on each process
    // until the loader has freed the previous one.
    if (parked != nullptr && retired.compare_exchange_strong (empty, parked, std::memory_order_acq_rel))
        parked = nullptr;
}

void ZeroLatencyConvolution::installReadyEngine() noexcept
{
    // One fade at a time, and only once the engine faded from last has gone to the loader.
    if (previous != nullptr || parked != nullptr)
        return;

    if (auto* engine = ready.exchange (nullptr, std::memory_order_acq_rel))
    {
        // When no engine played before (a failed build), previous is null and the fade starts from
        // the dry signal.
        previous = current;
        current = engine;
        fadeRemaining = fadeLength;
    }
}

void ZeroLatencyConvolution::process (float* const* channels, int channelsGiven, int numSamples) noexcept
{
    if (! prepared || channelsGiven < numChannels)
        return;

    // Retiring first can empty parked, so a ready engine may be installed in the same call.
    retireParkedEngine();
    installReadyEngine();

    // Chunks never exceed fadeBuffer's size: 1200 samples with a block size of 512 run as 512, 512
    // and 176.
    for (int start = 0; start < numSamples; start += maximumBlockSize)
    {
        float* chunk[2] = {channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr};
        processChunk (chunk, std::min (maximumBlockSize, numSamples - start));
    }
}

void ZeroLatencyConvolution::processChunk (float* const* channels, int numSamples) noexcept
{
    if (fadeRemaining <= 0)
    {
        if (current != nullptr)
            current->process (channels, numSamples);
        return;
    }

    // Fading: the old response (or the dry signal when there was none) gives way to the new one.
    for (int c = 0; c < numChannels; ++c)
        fadeBuffer.copyFrom (c, 0, channels[c], numSamples);

    if (current != nullptr)
        current->process (channels, numSamples);
    if (previous != nullptr)
        previous->process (fadeBuffer.getArrayOfWritePointers(), numSamples);

    const int fadeStart = fadeRemaining;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* old = fadeBuffer.getReadPointer (c);
        float* out = channels[c];
        // Each channel restarts from fadeStart, so all channels get identical gains and end with
        // the same fadeRemaining.
        int remaining = fadeStart;
        for (int i = 0; i < numSamples; ++i)
        {
            remaining = std::max (0, remaining - 1);
            // With fadeLength 2400 and a full fade left, the first sample gets oldGain 2399/2400;
            // a 512-sample chunk leaves fadeRemaining at 1888.
            const float oldGain = (float) remaining / (float) fadeLength;
            out[i] = old[i] * oldGain + out[i] * (1.0f - oldGain);
        }
        fadeRemaining = remaining;
    }

    if (fadeRemaining == 0)
    {
        // The finished old engine goes to parked; installReadyEngine waits until it has been
        // retired.
        parked = previous;
        previous = nullptr;
        retireParkedEngine();
    }
}
