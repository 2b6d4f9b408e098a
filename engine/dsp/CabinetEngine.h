#pragma once

#include "engine/dsp/CabinetSettings.h"
#include "engine/dsp/ImpulseResponseHandOver.h"
#include "engine/dsp/ZeroLatencyConvolution.h"

#include <juce_dsp/juce_dsp.h>

#include <limits>
#include <mutex>

/** One loudspeaker-cabinet slot: convolves the signal with a loaded impulse-response file (IR mode)
    or with a response synthesised from the slot's speaker, enclosure and microphone models.

    Before the first prepare (no audio device yet) the engine still builds the response it would play,
    at 48 kHz, so that it can be drawn; prepare then builds it at the device's rate.

    Threads: everything but process and reset runs on the message thread (prepare with the audio
    callback held off). A new response is built on the message thread and handed to the audio
    thread through a wait-free slot; the audio thread passes it to the convolution as soon as the
    convolution's loader thread is free, the loader prepares it and the convolution then fades to
    it over 50 ms. The convolution is only ever driven from the audio thread once the engine is
    prepared. */
class CabinetEngine
{
public:
    CabinetEngine() = default;

    //==============================================================================
    /** Builds the response for the current source (unless the one built before the first prepare is
        for this format already) and prepares the convolution. The response is active at once, without
        a fade. Message thread, audio callback held off. */
    void prepare (double sampleRate, int blockSize, int numChannels);

    /** Clears the convolution's history (the processor's resets and switch-ons). Audio thread. */
    void reset() noexcept;

    /** Convolves the first numChannels channels of buffer in place. Audio thread; nothing happens
        before prepare. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    //==============================================================================
    /** Reads, trims and normalises a file and keeps it; plays it at once when in IR mode.
        Returns false and changes nothing when the file cannot be used. */
    bool loadImpulseResponse (const juce::File& file);

    /** Drops the loaded file; falls back to the synthesised response if the file was playing. */
    void clearImpulseResponse();

    void setIrMode (bool on);

    /** Stores new models; rebuilds when they differ (indices, or a position moved by 1e-4 or
        more) and the synthesised response is playing. */
    void setSettings (const CabinetSettings& newSettings);

    /** Builds the response for the current source and hands it over. */
    void rebuildImpulseResponse();

    //==============================================================================
    /** A copy of the response last handed over, for drawing: its first `maxSamples` samples at most, so a caller
        drawing the start does not copy seconds of it under the lock. */
    juce::AudioBuffer<float> copyImpulseResponse (int maxSamples = std::numeric_limits<int>::max()) const;
    double getCurrentImpulseResponseSampleRate() const;

    juce::File getImpulseResponseFile() const { return irFile; }
    juce::String getImpulseResponseName() const { return irFile.getFileNameWithoutExtension(); }

    bool isIrMode() const noexcept { return irMode; }
    bool hasLoadedImpulseResponse() const noexcept
    {
        return loadedIr.getNumChannels() > 0 && loadedIr.getNumSamples() > 0;
    }
    const juce::AudioBuffer<float>& getLoadedImpulseResponse() const noexcept { return loadedIr; }
    double getLoadedImpulseResponseSampleRate() const noexcept { return loadedIrSampleRate; }

    /** True when the loaded file is what plays (IR mode and a file is loaded). */
    bool isPlayingFile() const noexcept { return irMode && hasLoadedImpulseResponse(); }

    const CabinetSettings& getSettings() const noexcept { return settings; }
    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }

    /** How many responses have been built since construction; shows whether a change took effect. */
    int getNumRebuilds() const noexcept { return numRebuilds; }

    /** True while a built response waits for the audio thread to pick it up. */
    bool isResponsePending() const noexcept { return handOver.isPending(); }

private:
    void handOverResponse (juce::AudioBuffer<float>&& response, double rate, bool stereo);

    ZeroLatencyConvolution convolution;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int numChannels = 2;
    bool prepared = false;
    CabinetSettings settings;
    bool irMode = false;
    juce::AudioBuffer<float> loadedIr;
    double loadedIrSampleRate = 48000.0;
    juce::File irFile;
    mutable std::mutex irLock;
    juce::AudioBuffer<float> currentIr;
    double currentIrSampleRate = 48000.0;

    ImpulseResponseHandOver handOver;
    int numRebuilds = 0;

    JUCE_DECLARE_NON_COPYABLE (CabinetEngine)
};
