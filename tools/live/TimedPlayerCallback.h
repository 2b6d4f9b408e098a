#pragma once

#include "tools/live/BassTestSignal.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <vector>

/** Sits between the audio device and the processor player: times every callback, and hands the player the bass
    test signal in place of a capture that carries silence, so the processor always has something to play.
    Each callback is timed twice: by the wall clock, and by the CPU time of the device's thread. Time the thread
    spent preempted counts only on the wall clock; time spent computing counts on both. */
class TimedPlayerCallback : public juce::AudioIODeviceCallback
{
public:
    /** expectedSeconds sizes the record of callback times; callbacks beyond it are counted but not timed. */
    TimedPlayerCallback (juce::AudioProcessorPlayer& player, double expectedSeconds);

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    struct Time
    {
        float wallSeconds = 0.0f, cpuSeconds = 0.0f;
        /** The thread gave up the processor of its own accord: a wait, a lock or a page read from disk. */
        bool waited = false;
    };

    int getCallbackCount() const noexcept { return callbacks.load(); }
    int getTestSignalCount() const noexcept { return testSignalBlocks.load(); }

    /** Message thread, once the device has stopped: the timed callbacks, the first `skip` left out. */
    std::vector<Time> getTimes (int skip) const;

private:
    static bool isSilent (const float* const* channels, int numChannels, int numSamples) noexcept;

    juce::AudioProcessorPlayer& player;
    const double expectedSeconds;
    BassTestSignal testSignal;
    juce::AudioBuffer<float> substitute;
    std::vector<const float*> substitutePointers;
    std::vector<Time> times;
    std::atomic<int> callbacks { 0 }, testSignalBlocks { 0 };
};
