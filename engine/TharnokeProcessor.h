/*
 * Declares the processor, which is also the 50 ms timer that serves the interface. Parameters live
 * in the value tree state, and chain code reads them through pointers cached in raw, using relaxed
 * loads in isOn and valueOf. The chain is built from the DSP members declared here: two amp heads
 * for crossfading a voicing change and two cabinet slots, with scratch buffers and ramps kept
 * private. Results flow back through public atomics, such as the meters, gateOpen and the
 * auto-gain fields, which the interface polls.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/dsp/AmpHead.h"
#include "engine/dsp/CabinetEngine.h"
#include "engine/dsp/CleanSub.h"
#include "engine/dsp/LinearSmoother.h"
#include "engine/dsp/LowSplit.h"
#include "engine/dsp/NoiseGate.h"
#include "engine/dsp/PostEq.h"
#include "engine/dsp/SmartExpander.h"
#include "engine/dsp/TriBandSaturator.h"
#include "engine/dsp/Tuner.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class PresetManager;

/** The processor: parameter tree, state, the real-time chain and the bridge members the interface polls.
    The interface never calls into the audio thread; it reads the published members below. */
class TharnokeProcessor : public juce::AudioProcessor,
                          public juce::Timer
{
public:
    TharnokeProcessor();
    ~TharnokeProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "THARNOKE"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    // Reports half a second of tail to the host after input stops.
    double getTailLengthSeconds() const override { return 0.5; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // The host sees a single fixed program; presets go through presetManager instead.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Message thread: the newest analyser samples, at most 4096, oldest first. */
    int readAnalyserSamples (float* destination);

    /** Message thread: starts (or restarts) an auto-gain measurement. */
    void startAutoGain() noexcept;

    /** Auto-gain progress for the interface, 0..1. */
    float getAutoGainProgress() const noexcept;

    juce::ValueTree copyStateForSaving();
    void restoreImpulseResponses (const juce::ValueTree& tree);
    juce::String getImpulseResponseLabel (int slot) const;
    bool loadImpulseResponse (int slot, const juce::File& file);
    void clearImpulseResponse (int slot);
    void syncCabinetSettings();

    AmpSettings getAmpSettings() const noexcept;
    EqSettings getEqSettings() const noexcept;
    SaturationSettings getSaturationSettings() const noexcept;
    SubSettings getSubSettings() const noexcept;
    CabinetSettings getCabinetSettings (int slot) const noexcept;

    /** Full reset of the chain to the current parameters. Audio thread or prepare. */
    void resetDsp() noexcept;

    //==============================================================================
    // Message-thread-only interface state.
    int currentPage = 0;
    int uiWidth = 0;
    juce::Colour accentColour { 0xFFF3E2D0 };
    juce::Colour highlightColour { 0xFFFFF8F0 };

    // Auto-gain: 0 idle, 1 measuring, 2 result ready.
    std::atomic<int> autoGainState { 0 };
    // Samples counted so far; getAutoGainProgress divides this by five seconds' worth at
    // sampleRate.
    std::atomic<int> autoGainSampleCount { 0 };
    std::atomic<float> autoGainPeak { 0.0f };
    // Read by timerCallback once the state is 2, then written into "inGain" after conversion
    // through that parameter's range.
    std::atomic<float> autoGainResultDb { 0.0f };

private:
    LinearSmoother inputGain, outputGain;
    float limiterGain = 1.0f;
    float limiterRelease = 0.9999f;

public:
    std::atomic<float> limiterGainReductionDb { 0.0f };

    // Owns every parameter and its atomic value. raw holds pointers into it, which stay usable
    // only while it lives.
    juce::AudioProcessorValueTreeState parameters;

private:
    // One cabinet slot's parameters, filled in the order of the slotIds rows.
    struct SlotParameters
    {
        std::atomic<float>* mode = nullptr;
        std::atomic<float>* speaker = nullptr;
        std::atomic<float>* cabinet = nullptr;
        std::atomic<float>* mic = nullptr;
        std::atomic<float>* micPos = nullptr;
        std::atomic<float>* micDist = nullptr;
        std::atomic<float>* level = nullptr;
        std::atomic<float>* pan = nullptr;
    };

    // Null until cacheParameterPointers fills every entry in the constructor; isOn and valueOf do
    // not check for null.
    struct CachedParameters
    {
        std::atomic<float>* comp = nullptr;
        std::atomic<float>* drive = nullptr;
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* low = nullptr;
        std::atomic<float>* lowMid = nullptr;
        std::atomic<float>* highMid = nullptr;
        std::atomic<float>* treble = nullptr;
        std::atomic<float>* master = nullptr;
        std::atomic<float>* voicing = nullptr;
        std::atomic<float>* bypass = nullptr;
        std::atomic<float>* ampOn = nullptr;
        std::atomic<float>* inGain = nullptr;
        std::atomic<float>* output = nullptr;
        std::atomic<float>* limitOn = nullptr;
        std::atomic<float>* gateOn = nullptr;
        std::atomic<float>* gateThresh = nullptr;
        std::atomic<float>* expanderOn = nullptr;
        std::atomic<float>* expander = nullptr;
        std::atomic<float>* studioBypass = nullptr;
        std::atomic<float>* subOn = nullptr;
        std::atomic<float>* subLevel = nullptr;
        std::atomic<float>* subXover = nullptr;
        std::atomic<float>* subComp = nullptr;
        std::atomic<float>* subPhase = nullptr;
        std::atomic<float>* subSplit = nullptr;
        // Indexed as getSaturationSettings reads them: 0 is the switch, 1 the type and 10 the
        // output.
        std::array<std::atomic<float>*, 11> saturation {};
        std::array<SlotParameters, 2> slots {};
        std::atomic<float>* cabOn = nullptr;
        std::atomic<float>* cabBOn = nullptr;
        std::atomic<float>* eqOn = nullptr;
        std::array<std::atomic<float>*, 12> eq {};
    };

    CachedParameters raw;

    NoiseGate gate;

public:
    Tuner tuner;
    // Two heads, so a voicing change can crossfade from the one activeAmp names into the other.
    AmpHead amps[2];
    CleanSub cleanSub;

private:
    LowSplit lowSplit;

public:
    TriBandSaturator saturator;
    CabinetEngine cabinets[2];

private:
    PostEq postEq;
    SmartExpander smartExpander;

    void cacheParameterPointers();
    // A switch reads as on from 0.5 upward, so any stored value at or above 0.5 counts, not only
    // 1.
    bool isOn (const std::atomic<float>* p) const noexcept { return p->load (std::memory_order_relaxed) >= 0.5f; }
    float valueOf (const std::atomic<float>* p) const noexcept { return p->load (std::memory_order_relaxed); }

public:
    std::atomic<bool> tunerOn { false };

private:
    LinearSmoother tunerMute;
    LinearSmoother ampOnRamp, cabOnRamp;
    // Switch states seen by the last updateChainParameters, used to spot a change from off to on.
    bool ampWasOn = true, cabWasOn = true;

public:
    // Published meter values (one writer: the audio thread).
    std::atomic<float> outputPeak { 0.0f }, inputPeak { 0.0f }, ampPeak { 0.0f };
    std::atomic<bool> inputClip { false }, outputClip { false };

private:
    // Peak followers kept per sample; below a new peak, meterRelease is the decay factor applied
    // each sample.
    float inputMeter = 0.0f, outputMeter = 0.0f, ampMeter = 0.0f;
    float meterRelease = 0.999f;

public:
    std::atomic<bool> gateOpen { false };
    std::atomic<float> lowBandPeak { 0.0f };
    std::atomic<int> onsetCounter { 0 };

private:
    float lowBandFilter[2] {};
    float lowBandCoeff = 0.0f, lowBandMeter = 0.0f;
    float onsetFast = 0.0f, onsetSlow = 0.0f, onsetFastRelease = 0.0f, onsetSlowCoeff = 0.0f;
    int onsetHoldoff = 0, onsetHoldoffLength = 2400;

    static constexpr int analyserCapacity = 8192;
    // readAnalyserSamples returns at most this many samples, the newest, out of the 8192 the FIFO
    // can hold.
    static constexpr int analyserReadLimit = 4096;
    static constexpr int analyserChunk = 2048;
    juce::AbstractFifo analyserFifo { analyserCapacity };
    std::vector<float> analyserBuffer = std::vector<float> (analyserCapacity, 0.0f);
    bool analyserToggle = false;

    // Holds a path that a restore asked for but could not load, so it is saved again and shown as
    // not found; empty otherwise.
    juce::String missingIrPath[2];

    // Indexed [slot][side]: the smoothed left and right gains derived from each slot's level and
    // pan.
    std::array<std::array<LinearSmoother, 2>, 2> cabGains {};
    LinearSmoother cabBRamp;
    bool cabBWasOn = false;

public:
    std::unique_ptr<PresetManager> presetManager;
    // Which of amps is heard, 0 or 1; runAmp flips it when a voicing fade ends.
    std::atomic<int> activeAmp { 0 };

private:
    // Snapshot taken by updateChainParameters and handed to the incoming amp when a voicing change
    // starts.
    AmpSettings blockAmpSettings;
    bool voicingFading = false;
    int fadePosition = 0;
    // Divisor of the fade position in runAmp. prepareChain sets it to 40 ms of samples, and the
    // initial 1 keeps it non-zero before that.
    int fadeLength = 1;
    float bypassMix = 0.0f;
    float bypassStep = 0.001f;
    bool needsReset = true;
    // The block length the amps, cabinets, saturator and expander are prepared for.
    int subBlockSize = 512;
    // runCabinets and runParallelLayers treat any value other than 2 as mono and use channel 0
    // only.
    int chainChannels = 2;

    // Auto-gain restart: the audio thread clears its accumulators when it sees a new request.
    std::atomic<int> autoGainRequest { 0 };
    // The audio thread's copy of autoGainRequest, compared against it to detect a new request.
    int autoGainRequestSeen = 0;

    // Scratch for one sub-block. monoBuffer feeds the chain, chainBuffer takes the amp output and
    // fadeBuffer the incoming amp during a fade; subInput and expanderInput keep the signal from
    // before the amp.
    std::vector<float> monoBuffer, subInput, subOutput, chainBuffer, fadeBuffer, expanderInput;
    // cabBufferA carries slot A and then the mixed result through the later layers; cabBufferB
    // holds slot B.
    juce::AudioBuffer<float> cabBufferA, cabBufferB, dryBuffer;

public:
    // The default rate before any other is set; getAutoGainProgress and prepareChain derive
    // lengths from it.
    double sampleRate = 48000.0;

    int getSubBlockSize() const noexcept { return subBlockSize; }
    int getChainChannels() const noexcept { return chainChannels; }
    bool isResetPending() const noexcept { return needsReset; }

    /** The 50 ms housekeeping: cabinet settings and the auto-gain hand-over. */
    void timerCallback() override;

private:

    void processSubBlock (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int numIn, int numOut,
                          bool bypassOn) noexcept;
    // The chain between the onset detector and the output gain.
    void prepareChain();
    void resetChain() noexcept;
    void updateChainParameters() noexcept;
    void checkVoicing() noexcept;
    void pushStudioSettings() noexcept;
    void updateCabinetGains (bool snap) noexcept;
    void runAmp (int numSamples) noexcept;
    void runCabinets (int numSamples) noexcept;
    void runParallelLayers (int numSamples) noexcept;
    void processGate (int numSamples) noexcept;
    void feedTuner (const float* samples, int numSamples) noexcept;

    void mixInputToMono (const juce::AudioBuffer<float>& buffer, int offset, int numSamples, int numIn) noexcept;
    void meterBypassedBlock (const juce::AudioBuffer<float>& buffer, int numSamples, int numIn) noexcept;
    void measureAutoGain (int numSamples) noexcept;
    void applyInputGain (int numSamples) noexcept;
    void detectOnsets (int numSamples) noexcept;
    void runChain (int numSamples) noexcept;
    void applyOutputStage (int numSamples) noexcept;
    void feedAnalyser (int numSamples) noexcept;
    void clearMeterStates() noexcept;
    juce::String getImpulseResponsePathForSaving (int slot) const;
    // Maps any slot number onto 0 or 1 so array lookups stay in range: 5 gives 1 and -3 gives 0.
    static int clampSlot (int slot) noexcept { return juce::jlimit (0, 1, slot); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TharnokeProcessor)
};
