/*
 * Puts the processor into one of the live host's sounds: a saved state, a named preset, or a worst
 * case with every unit on and a long generated response in both cabinet slots. Each function
 * returns an empty string on success or a message for the caller to print.
 */
#include "tools/live/LiveSound.h"

#include "engine/ParameterLayout.h"
#include "engine/RegularFile.h"
#include "engine/TharnokeProcessor.h"
#include "presets/PresetManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace
{
void setParameter (TharnokeProcessor& processor, const char* id, float value)
{
    // Values are given in the parameter's own range and mapped to 0..1 before being set; an
    // unknown id is skipped without a message.
    if (auto* p = processor.parameters.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** Decaying stereo noise, two seconds long: the longest response a slot is expected to hold. */
bool writeLongResponse (const juce::File& file)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> response (2, (int) (2.0 * rate));
    // A fixed seed makes the response the same on every run.
    juce::Random random (15);
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        auto* samples = response.getWritePointer (c);
        // Envelope exp(-3 t): after the full two seconds the noise is down to about e^-6, roughly
        // 0.25 % of its start.
        for (int i = 0; i < response.getNumSamples(); ++i)
            samples[i] = (2.0f * random.nextFloat() - 1.0f) * std::exp (-3.0f * (float) (i / rate));
    }

    // Removed first so the stream writes a fresh file instead of appending to an old one.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0) : nullptr);
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
}
} // namespace

namespace LiveSound
{
juce::String applyStateFile (TharnokeProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    // The read is capped at int's maximum because setStateInformation takes an int size; an empty
    // file counts as unreadable.
    if (! RegularFile::readWhole (file, data, (size_t) std::numeric_limits<int>::max()) || data.isEmpty())
        return "cannot read the state file " + file.getFullPathName();
    processor.setStateInformation (data.getData(), (int) data.getSize());
    return {};
}

juce::String applyPreset (TharnokeProcessor& processor, const juce::String& name)
{
    auto& manager = *processor.presetManager;
    for (size_t i = 0; i < manager.entries.size(); ++i)
    {
        if (manager.entries[i].name.equalsIgnoreCase (name))
        {
            // The first case-insensitive match wins.
            manager.loadPreset ((int) i);
            return {};
        }
    }
    return "no preset named " + name;
}

juce::String applyWorstCase (TharnokeProcessor& processor, const juce::File& folder)
{
    using namespace tn::ParamId;
    for (auto* id : { ampOn, satOn, cabOn, cabBOn, eqOn, subOn, subSplit, expanderOn, gateOn, limitOn })
        setParameter (processor, id, 1.0f);
    setParameter (processor, expander, 50.0f);

    const auto response = folder.getChildFile ("two-second-response.wav");
    if (! writeLongResponse (response))
        return "cannot write " + response.getFullPathName();
    for (int slot = 0; slot < 2; ++slot)
        if (! processor.loadImpulseResponse (slot, response))
            return "the processor refused " + response.getFullPathName();
    return {};
}
} // namespace LiveSound
