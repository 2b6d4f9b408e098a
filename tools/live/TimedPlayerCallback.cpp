/*
 * Wraps a processor player as the device callback. Before the device starts, it sizes the time
 * record, the substitute buffer and the test signal. On each callback it swaps a silent capture
 * for the bass line, forwards to the player, and records the wall time, the thread's CPU time and
 * whether the thread switched voluntarily. The callback thread is the only writer, and getTimes
 * reads the record through an acquire on the count.
 */
#include "tools/live/TimedPlayerCallback.h"

#include <sys/resource.h>
#include <time.h>

namespace
{
double clockSeconds (clockid_t clock) noexcept
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

long voluntarySwitches() noexcept
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    // ru_nvcsw counts the calling thread's voluntary context switches, so a change across a
    // callback means it blocked.
    return usage.ru_nvcsw;
}
} // namespace

TimedPlayerCallback::TimedPlayerCallback (juce::AudioProcessorPlayer& p, double seconds)
    : player (p)
    , expectedSeconds (seconds)
{
}

void TimedPlayerCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const auto rate = device->getCurrentSampleRate();
    const auto block = juce::jmax (1, device->getCurrentBufferSizeSamples());
    // At least two channels, so the substitute can feed a stereo input even when the device has
    // fewer active inputs or none.
    const auto channels = juce::jmax (2, device->getActiveInputChannels().countNumberOfSetBits());

    // A restarted device keeps the record; it only ever grows, and never while callbacks run.
    const auto needed = (size_t) ((expectedSeconds + 5.0) * rate / block) + 16;
    // For example, 10 s at 48 kHz in 256-frame blocks gives 15 × 48000 / 256 + 16 = 2828 slots.
    if (times.size() < needed)
        times.resize (needed);

    substitute.setSize (channels, block);
    // The pointers are taken once here, so the callback only swaps an array and never allocates.
    substitutePointers.assign ((size_t) channels, nullptr);
    for (int c = 0; c < channels; ++c)
        substitutePointers[(size_t) c] = substitute.getReadPointer (c);
    testSignal.prepare (rate);

    player.audioDeviceAboutToStart (device);
}

void TimedPlayerCallback::audioDeviceStopped()
{
    player.audioDeviceStopped();
}

bool TimedPlayerCallback::isSilent (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Below -100 dBFS counts as silence: a dummy or unconnected capture delivers exact zeros.
    constexpr float threshold = 1.0e-5f;
    for (int c = 0; c < numChannels; ++c)
    {
        if (channels[c] == nullptr)
            continue;
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[c], numSamples);
        if (range.getStart() < -threshold || range.getEnd() > threshold)
            return false;
    }
    return true;
}

void TimedPlayerCallback::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                            int numInputChannels, float* const* outputChannelData,
                                                            int numOutputChannels, int numSamples,
                                                            const juce::AudioIODeviceCallbackContext& context)
{
    const float* const* input = inputChannelData;
    // A block longer than the prepared size skips substitution and passes the capture through
    // unchanged.
    if (numSamples <= substitute.getNumSamples() && isSilent (inputChannelData, numInputChannels, numSamples))
    {
        testSignal.fill (substitute.getWritePointer (0), numSamples);
        for (int c = 1; c < substitute.getNumChannels(); ++c)
            substitute.copyFrom (c, 0, substitute, 0, 0, numSamples);
        input = substitutePointers.data();
        // A device with no inputs is still handed one substitute channel; with a two-channel
        // substitute, 0 inputs gives 1 and 4 inputs gives 2.
        numInputChannels = juce::jmin (juce::jmax (numInputChannels, 1), substitute.getNumChannels());
        testSignalBlocks.fetch_add (1, std::memory_order_relaxed);
    }

    const auto switchesBefore = voluntarySwitches();
    // The wall-clock span encloses the CPU-time span, so that a CPU time above the wall time is the clocks' doing.
    const auto wallStart = clockSeconds (CLOCK_MONOTONIC);
    const auto cpuStart = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
    player.audioDeviceIOCallbackWithContext (input, numInputChannels, outputChannelData, numOutputChannels, numSamples,
                                             context);
    const auto cpu = clockSeconds (CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    const auto wall = clockSeconds (CLOCK_MONOTONIC) - wallStart;
    const bool waited = voluntarySwitches() != switchesBefore;

    // One writer: the device's callback thread. The count is published after the time it covers.
    const auto index = callbacks.load (std::memory_order_relaxed);
    // Past the record's end the callback is still counted, but its time is dropped.
    if ((size_t) index < times.size())
        times[(size_t) index] = { (float) wall, (float) cpu, waited };
    callbacks.store (index + 1, std::memory_order_release);
}

std::vector<TimedPlayerCallback::Time> TimedPlayerCallback::getTimes (int skip) const
{
    // The count can exceed the record, so it is clamped to the number of times stored.
    const auto recorded = juce::jmin ((size_t) callbacks.load (std::memory_order_acquire), times.size());
    // skip is clamped to 0..recorded, so a warm-up longer than the run yields an empty list.
    const auto first = juce::jmin ((size_t) juce::jmax (0, skip), recorded);
    return { times.begin() + (std::ptrdiff_t) first, times.begin() + (std::ptrdiff_t) recorded };
}
