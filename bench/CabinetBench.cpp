/*
 * Measures CabinetEngine three ways: the audio cost of two slots each playing a generated
 * two-second stereo response, the time of one settings change that rebuilds the simulated
 * response, and the time of loading a 96 kHz response file into an engine prepared at 48 kHz.
 * TemporaryResponseFile writes a 24-bit stereo WAV of decaying noise that the load benchmarks
 * read. The file exists only as long as that object does. In the slot benchmark each engine is put
 * in response mode, loads the file and is then prepared; a failed load marks the benchmark as an
 * error and returns before any timing.
 */
#include "engine/dsp/CabinetEngine.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <random>

namespace
{
/** A temporary stereo WAV of decaying noise, deleted with the object. */
struct TemporaryResponseFile
{
    TemporaryResponseFile (double sampleRate, double seconds)
    {
        // Length in frames per channel, e.g. 48000 × 2.0 = 96000.
        const int length = (int) (sampleRate * seconds);
        juce::AudioBuffer<float> buffer (2, length);
        // The fixed seed writes the same file on every run.
        std::mt19937 random (1);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        // Each sample is uniform noise in ±0.5 scaled by exp(-i / (0.3 × rate)); at 48 kHz sample
        // 14400 (0.3 s) is scaled by about 0.37.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, noise (random) * (float) std::exp (-i / (0.3 * sampleRate)));

        // The member file is constructed before this body runs, so its path is already set here.
        auto stream = std::make_unique<juce::FileOutputStream> (file.getFile());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        // When the writer is created it owns the stream, so release stops it being deleted twice;
        // when creation fails the unique_ptr deletes the stream and nothing is written.
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (buffer, 0, length);
        }
    }

    // juce::TemporaryFile deletes the file when this object is destroyed.
    juce::TemporaryFile file{".wav"};
};

/** Slots A and B, each with a 2 s stereo response, on a stereo bus; reports core_pct, the share
    of one core (time per block / block duration x 100). */
void cabinetSlotsProcess (benchmark::State& state, int blockSize)
{
    const double sampleRate = 48000.0;
    TemporaryResponseFile response (sampleRate, 2.0);

    CabinetEngine slots[2];
    for (auto& slot : slots)
    {
        slot.setIrMode (true);
        if (! slot.loadImpulseResponse (response.file.getFile()))
        {
            state.SkipWithError ("could not load the response");
            return;
        }
        slot.prepare (sampleRate, blockSize, 2);
    }

    juce::AudioBuffer<float> buffers[2] = {{2, blockSize}, {2, blockSize}};
    std::mt19937 random (2);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    // Filling 2 slots × 2 channels × blockSize samples with noise happens inside the timed loop,
    // so core_pct includes that cost.
    for (auto _ : state)
    {
        for (int s = 0; s < 2; ++s)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffers[s].setSample (c, i, noise (random));

            slots[s].process (buffers[s], blockSize);
        }
        // Keeps the processed buffers from being treated as unused.
        benchmark::ClobberMemory();
    }

    const double blockSeconds = blockSize / sampleRate;
    // Counter value blockSeconds/100 as a rate, inverted, gives time per iteration ÷ (block
    // duration/100); e.g. 32 samples last 667 µs, so 20 µs per iteration reads as 3.
    state.counters["core_pct"] = benchmark::Counter (
        blockSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** Message-thread time of one simulated rebuild at 48 kHz (synthesis, normalisation, hand-over). */
void cabinetSimulatedRebuild (benchmark::State& state)
{
    CabinetEngine engine;
    engine.prepare (48000.0, 512, 2);
    CabinetSettings settings;
    int step = 0;

    for (auto _ : state)
    {
        // Increment first, so values run 0.01, 0.02 … 0.99, 0.00 and every iteration changes the
        // setting.
        settings.micPosition = (float) (++step % 100) * 0.01f;
        engine.setSettings (settings);
    }
}

/** Message-thread time of loading a 2 s stereo 96 kHz file into a slot that plays it. */
void cabinetLoadFile (benchmark::State& state)
{
    TemporaryResponseFile response (96000.0, 2.0);
    CabinetEngine engine;
    engine.setIrMode (true);
    engine.prepare (48000.0, 512, 2);

    // The same file is reloaded each iteration; on failure the error is recorded but the loop
    // continues.
    for (auto _ : state)
        if (! engine.loadImpulseResponse (response.file.getFile()))
            state.SkipWithError ("could not load the response");
}
} // namespace

BENCHMARK_CAPTURE (cabinetSlotsProcess, 48k_block32, 32);
BENCHMARK_CAPTURE (cabinetSlotsProcess, 48k_block64, 64);
BENCHMARK_CAPTURE (cabinetSlotsProcess, 48k_block128, 128);
BENCHMARK_CAPTURE (cabinetSlotsProcess, 48k_block512, 512);
BENCHMARK (cabinetSimulatedRebuild)->Unit (benchmark::kMillisecond);
BENCHMARK (cabinetLoadFile)->Unit (benchmark::kMillisecond);
