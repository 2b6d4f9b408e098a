#pragma once

#include "engine/dsp/PartitionedConvolution.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <thread>

/** A convolution with no latency whose response can change while it plays: the engine of the
    cabinet slots.

    A new response reaches it on the audio thread (loadImpulseResponse, once canTakeImpulseResponse
    says there is room); its loader thread resamples it to the processing rate, builds the
    partitioned engine and hands it back, and the audio thread then fades from the old response to
    the new one over 50 ms. The audio thread never allocates, frees, locks or waits: engines and
    buffers change hands through single atomic slots, and everything is freed on the loader
    thread or the message thread.

    A response at another sample rate is resampled and scaled by the ratio of the rates, as JUCE's
    convolution does; a two-channel response is used as such only when asked for (stereo), else
    its first channel serves every channel. */
class ZeroLatencyConvolution
{
public:
    ZeroLatencyConvolution() = default;
    ~ZeroLatencyConvolution();

    //==============================================================================
    /** Keeps the response that the next prepare builds. Message thread, audio callback held off. */
    void setImpulseResponse (juce::AudioBuffer<float>&& response, double responseSampleRate, bool stereo);

    /** Builds the engine for the kept response (playing at once, without a fade) and starts the
        loader thread. Message thread, audio callback held off. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    //==============================================================================
    /** True when the loader can take a response now. Audio thread. */
    bool canTakeImpulseResponse() const noexcept
    {
        return prepared && ! requestWaiting.load (std::memory_order_acquire);
    }

    /** Passes a response to the loader (moved in, which does not allocate). Call only when
        canTakeImpulseResponse is true. Audio thread. */
    void loadImpulseResponse (juce::AudioBuffer<float>&& response, double responseSampleRate, bool stereo) noexcept;

    /** Clears the history and ends a fade on the current response. Audio thread. */
    void reset() noexcept;

    /** Convolves the first numChannels channels in place. Does nothing before prepare or when
        fewer channels come than were prepared. Audio thread. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    static constexpr int getLatency() noexcept { return 0; }

    /** True from loadImpulseResponse until the loader has built the engine; the next process
        then starts the fade to it. */
    bool isLoading() const noexcept { return requestWaiting.load (std::memory_order_acquire); }

private:
    struct Response
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 48000.0;
        bool stereo = false;
    };

    PartitionedConvolution* build (const Response& response) const;
    void runLoader();
    void startLoader();
    void stopLoader();
    void deleteEngines();
    void installReadyEngine() noexcept;
    void retireParkedEngine() noexcept;
    void processChunk (float* const* channels, int numSamples) noexcept;

    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
    int numChannels = 2;
    bool prepared = false;

    Response source;  // what the engine is built from; the loader's while it runs
    Response request; // handed from the audio thread to the loader
    std::atomic<bool> requestWaiting{false};
    std::atomic<PartitionedConvolution*> ready{nullptr};   // built, for the audio thread
    std::atomic<PartitionedConvolution*> retired{nullptr}; // done with, for the loader to free

    // The audio thread's engines: the one playing, the one faded from, and one waiting to retire.
    PartitionedConvolution* current = nullptr;
    PartitionedConvolution* previous = nullptr;
    PartitionedConvolution* parked = nullptr;

    juce::AudioBuffer<float> fadeBuffer;
    int fadeLength = 1;
    int fadeRemaining = 0;

    std::thread loader;
    std::atomic<bool> loaderShouldStop{false};

    JUCE_DECLARE_NON_COPYABLE (ZeroLatencyConvolution)
};
