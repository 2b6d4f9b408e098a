/*
 * Builds the processor with stereo buses and its parameter tree, looks up each parameter's atomic
 * once, creates the preset manager and loads preset 0, and only then starts the 50 ms timer. The
 * timer keeps the cabinet engines in step with their parameters and moves a finished auto-gain
 * measurement into the "inGain" parameter; startAutoGain and getAutoGainProgress are the
 * interface's side of that exchange. readAnalyserSamples drains the analyser FIFO, keeping only
 * the newest samples.
 */
#include "engine/TharnokeProcessor.h"

#include "engine/ParameterLayout.h"
#include "presets/PresetManager.h"
#include "ui/pages/TharnokeEditor.h"

TharnokeProcessor::TharnokeProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "THARNOKESTATE", tn::createParameterLayout())
{
    // Runs first, because isOn and valueOf dereference the cached pointers without a null check,
    // and the timer's syncCabinetSettings reads them on every tick.
    cacheParameterPointers();
    presetManager = std::make_unique<PresetManager> (*this);
    presetManager->loadPreset (0);
    startTimer (50);
}

TharnokeProcessor::~TharnokeProcessor()
{
    // Stopped here because the Timer base is destroyed only after the members its callback uses.
    stopTimer();
}

void TharnokeProcessor::cacheParameterPointers()
{
    // getRawParameterValue gives a null pointer for an id not in the layout, so each id below must
    // match one exactly.
    auto get = [this] (const char* id) { return parameters.getRawParameterValue (id); };

    raw.comp = get ("comp");
    raw.drive = get ("drive");
    raw.mix = get ("mix");
    raw.low = get ("low");
    raw.lowMid = get ("lowMid");
    raw.highMid = get ("highMid");
    raw.treble = get ("treble");
    raw.master = get ("master");
    raw.voicing = get ("voicing");
    raw.bypass = get ("bypass");
    raw.ampOn = get ("ampOn");
    raw.inGain = get ("inGain");
    raw.output = get ("output");
    raw.limitOn = get ("limitOn");
    raw.gateOn = get ("gateOn");
    raw.gateThresh = get ("gateThresh");
    raw.expanderOn = get ("expanderOn");
    raw.expander = get ("expander");
    raw.studioBypass = get ("studioBypass");
    raw.subOn = get ("subOn");
    raw.subLevel = get ("subLevel");
    raw.subXover = get ("subXover");
    raw.subComp = get ("subComp");
    raw.subPhase = get ("subPhase");
    raw.subSplit = get ("subSplit");

    // The order is the index order getSaturationSettings reads, from satOn at 0 to satOutput at
    // 10. The loop is bounded by the array of 11 pointers.
    const char* saturationIds[] = { "satOn", "satType", "satLowDrive", "satLowMix", "satMidDrive", "satMidMix",
                                    "satHighDrive", "satHighMix", "satXLow", "satXHigh", "satOutput" };
    for (size_t i = 0; i < raw.saturation.size(); ++i)
        raw.saturation[i] = get (saturationIds[i]);

    const char* slotIds[2][8] = {
        { "cabMode", "speaker", "cabinet", "mic", "micPos", "micDist", "cabLevelA", "cabPanA" },
        { "cabMode2", "speaker2", "cabinet2", "mic2", "micPos2", "micDist2", "cabLevelB", "cabPanB" },
    };
    for (size_t s = 0; s < 2; ++s)
    {
        auto& slot = raw.slots[s];
        std::atomic<float>** fields[] = { &slot.mode, &slot.speaker, &slot.cabinet, &slot.mic,
                                          &slot.micPos, &slot.micDist, &slot.level, &slot.pan };
        for (size_t f = 0; f < 8; ++f)
            *fields[f] = get (slotIds[s][f]);
    }

    raw.cabOn = get ("cabOn");
    raw.cabBOn = get ("cabBOn");
    raw.eqOn = get ("eqOn");

    const char* eqIds[] = { "eqHpf", "eqLpf", "eqLowFreq", "eqLowGain", "eqLmFreq", "eqLmGain",
                            "eqLmQ", "eqHmFreq", "eqHmGain", "eqHmQ", "eqHighFreq", "eqHighGain" };
    for (size_t i = 0; i < raw.eq.size(); ++i)
        raw.eq[i] = get (eqIds[i]);
}

juce::AudioProcessorParameter* TharnokeProcessor::getBypassParameter() const
{
    return parameters.getParameter ("bypass");
}

juce::AudioProcessorEditor* TharnokeProcessor::createEditor()
{
    return new TharnokeEditor (*this);
}

bool TharnokeProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    // Accepts mono to mono, mono to stereo and stereo to stereo. Stereo in with mono out fails the
    // size check.
    return monoOrStereo (in) && monoOrStereo (out) && out.size() >= in.size();
}

void TharnokeProcessor::timerCallback()
{
    syncCabinetSettings();

    if (autoGainState.load() != 2)
        return;

    if (auto* p = parameters.getParameter ("inGain"))
    {
        p->beginChangeGesture();
        // The dB result is mapped through the parameter's own range to 0..1 and bracketed as one
        // gesture, so the host treats it as a single change.
        p->setValueNotifyingHost (p->convertTo0to1 (autoGainResultDb.load()));
        p->endChangeGesture();
    }

    // Only a finished result is cleared: a measurement restarted meanwhile keeps running.
    int ready = 2;
    autoGainState.compare_exchange_strong (ready, 0);
}

void TharnokeProcessor::startAutoGain() noexcept
{
    // The counter, not the state, marks a restart, because the state is already 1 while a
    // measurement runs. The exchange also discards a result of 2 that the timer has not yet
    // claimed.
    autoGainRequest.fetch_add (1);
    autoGainState.exchange (1);
}

float TharnokeProcessor::getAutoGainProgress() const noexcept
{
    // Five seconds of samples make the whole measurement. At 48000 Hz the total is 240000, so
    // 120000 counted samples give 0.5.
    const auto total = (float) (5.0 * sampleRate);
    return juce::jlimit (0.0f, 1.0f, (float) autoGainSampleCount.load (std::memory_order_relaxed) / total);
}

int TharnokeProcessor::readAnalyserSamples (float* destination)
{
    // Any ready samples beyond 4096 are the oldest. They are skipped by marking them read, so
    // destination needs room for 4096 floats.
    auto ready = analyserFifo.getNumReady();

    if (ready > analyserReadLimit)
    {
        analyserFifo.finishedRead (ready - analyserReadLimit);
        ready = analyserReadLimit;
    }

    int start1, size1, start2, size2;
    // The ring may wrap and give two regions. For example, 4096 samples starting at index 6000 of
    // 8192 come back as 2192 at 6000 and then 1904 at 0, copied in that order.
    analyserFifo.prepareToRead (ready, start1, size1, start2, size2);
    std::copy_n (analyserBuffer.data() + start1, size1, destination);
    std::copy_n (analyserBuffer.data() + start2, size2, destination + size1);
    analyserFifo.finishedRead (size1 + size2);
    return size1 + size2;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TharnokeProcessor();
}
