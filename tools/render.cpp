// Runs an audio file through the processor in host-sized blocks and writes the result.
// usage: tharnoke_render IN OUT.wav [--block N] [--state FILE] [--set id=value ...] [--seconds-timing]

#include "engine/RegularFile.h"
#include "engine/TharnokeProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <iostream>
#include <limits>

namespace
{
// Prints to stderr and returns 1, so main can exit with a failure status in one statement.
int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first, so JUCE is set up before the processor and readers are built and shut down
    // only after they are destroyed at the end of main.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // IN and OUT are positional, which is why option parsing starts at index 2.
    if (args.size() < 2)
        return fail ("usage: tharnoke_render IN OUT.wav [--block N] [--state FILE] [--set id=value ...]");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto inFile = cwd.getChildFile (args[0]);
    const auto outFile = cwd.getChildFile (args[1]);
    int block = 512;
    TharnokeProcessor processor;

    // Options apply in command-line order: a --set after --state overrides the loaded value, while
    // a --state after --set replaces it.
    for (int i = 2; i < args.size(); ++i)
    {
        // A flag with no following value falls through to the unknown-argument error. A
        // non-numeric block size reads as 0 and is clamped to 1.
        if (args[i] == "--block" && i + 1 < args.size())
            block = juce::jlimit (1, 65536, args[++i].getIntValue());
        else if (args[i] == "--state" && i + 1 < args.size())
        {
            juce::MemoryBlock data;
            // Capped at INT_MAX bytes because setStateInformation takes the size as an int.
            if (! RegularFile::readWhole (cwd.getChildFile (args[++i]), data, (size_t) std::numeric_limits<int>::max()))
                return fail ("cannot read the state file");
            processor.setStateInformation (data.getData(), (int) data.getSize());
        }
        else if (args[i] == "--set" && i + 1 < args.size())
        {
            const auto assignment = args[++i];
            // The id is the text before the first '='. Without an '=', JUCE returns the whole
            // string as the id and an empty value, which reads as 0.
            auto* p = processor.parameters.getParameter (assignment.upToFirstOccurrenceOf ("=", false, false));
            if (p == nullptr)
                return fail ("unknown parameter in " + assignment);
            // The value is given in the parameter's own units and converted to the normalised 0..1
            // range the host setter expects.
            p->setValueNotifyingHost (p->convertTo0to1 (assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
        }
        else
            return fail ("unknown argument " + args[i]);
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (auto in = RegularFile::open (inFile))
        reader.reset (formats.createReaderFor (std::move (in)));
    if (reader == nullptr)
        return fail ("cannot read " + inFile.getFullPathName());

    const auto sampleRate = reader->sampleRate;
    // Capped at 2^28 samples so the count fits an int; at 48 kHz that is about 93 minutes.
    const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) 1 << 28);
    const int inputs = juce::jlimit (1, 2, (int) reader->numChannels);

    // Always two channels, cleared so that any samples the reader leaves untouched are silence.
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    reader->read (&audio, 0, length, 0, true, inputs > 1);

    // The processor sees one or two inputs and always two outputs, with the block size as its
    // largest block.
    processor.setPlayConfigDetails (inputs, 2, sampleRate, block);
    processor.prepareToPlay (sampleRate, block);

    juce::AudioBuffer<float> hostBlock (2, block);
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    // The last block may be short: 1000 samples in blocks of 512 run as 512, then 488.
    for (int offset = 0; offset < length; offset += block)
    {
        const int n = juce::jmin (block, length - offset);
        // avoidReallocating keeps the same storage when the final block shrinks. Each block's
        // output overwrites its input span in audio.
        hostBlock.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            hostBlock.copyFrom (c, 0, audio, c, offset, n);
        processor.processBlock (hostBlock, midi);
        for (int c = 0; c < 2; ++c)
            audio.copyFrom (c, offset, hostBlock, c, 0, n);
    }
    // Times the processing loop only, not reading or writing.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    // JUCE opens an existing file at its end, so deleting first makes the WAV start fresh.
    outFile.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (outFile.createOutputStream());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0) : nullptr);
    if (writer == nullptr)
        return fail ("cannot write " + outFile.getFullPathName());
    // On success the writer owns the stream, so the unique_ptr must let go to avoid a second
    // delete. On failure the stream is still owned here and freed at return.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, length);

    // For example, 10 s of audio processed in 0.5 s prints 5 % of one core.
    const double audioSeconds = length / sampleRate;
    std::cout << "rendered " << audioSeconds << " s in blocks of " << block << ": " << (100.0 * elapsed.count() / audioSeconds)
              << " % of one core" << std::endl;
    return 0;
}
