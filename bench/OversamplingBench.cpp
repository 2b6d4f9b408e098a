// 8x oversampling up and down of one block, as the amp head (two channels) and the saturator (one)
// run it: JUCE's polyphase IIR oversampler against HalfBandOversampler, which gives the same samples,
// at each processor level (cpu: 0 portable, 1 avx2).

#include "bench/BenchStatistics.h"
#include "engine/dsp/CpuLevel.h"
#include "engine/dsp/HalfBandOversampler.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;

std::vector<std::vector<float>> noiseChannels (int numChannels)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<std::vector<float>> channels ((size_t) numChannels, std::vector<float> (blockSize));
    for (auto& channel : channels)
        for (auto& x : channel)
            x = noise (random);
    return channels;
}

void oversamplingJuce (benchmark::State& state)
{
    const int numChannels = (int) state.range (0);
    // Factor 3 gives 2³ = 8× oversampling; the last two flags are maximum quality on and integer
    // latency off.
    juce::dsp::Oversampling<float> oversampler (
        (size_t) numChannels, 3, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler.initProcessing (blockSize);
    auto channels = noiseChannels (numChannels);
    // With one channel both entries point at channels[0], since back() is the same vector; only
    // the first numChannels entries are read.
    float* pointers[2] = {channels[0].data(), channels.back().data()};

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (pointers, (size_t) numChannels, (size_t) blockSize);
        auto up = oversampler.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        // Downsampling writes into the block over the input, so later iterations process the
        // previous output rather than the original noise.
        oversampler.processSamplesDown (block);
    }
    // Fixed at 48 kHz: 512 samples last 10.67 ms, so 107 µs per block reads as 1.0.
    state.counters["core_pct"] = benchmark::Counter (
        blockSize / 48000.0 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void oversamplingHalfBand (benchmark::State& state)
{
    const int numChannels = (int) state.range (0);
    const auto level = (tn::cpu::Level) state.range (1);
    // A level the processor lacks is reported as an error before the oversampler is built.
    if (level > tn::cpu::detected())
    {
        state.SkipWithError ("level not available on this processor");
        return;
    }
    // The level holds until the benchmark function returns, covering construction and the timed
    // loop.
    tn::cpu::ScopedLevel held (level);
    HalfBandOversampler oversampler (numChannels, 3);
    oversampler.initProcessing (blockSize);
    auto channels = noiseChannels (numChannels);
    // With one channel both entries point at channels[0], since back() is the same vector.
    float* pointers[2] = {channels[0].data(), channels.back().data()};

    for (auto _ : state)
    {
        auto* const* up = oversampler.processSamplesUp (pointers, blockSize);
        // Keeps the upsampled pointer from being treated as unused.
        benchmark::DoNotOptimize (up[0]);
        oversampler.processSamplesDown (pointers, blockSize);
    }
    state.counters["core_pct"] = benchmark::Counter (
        blockSize / 48000.0 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (oversamplingJuce)->Arg (1)->Arg (2)->ArgName ("channels");
// Four runs (1 or 2 channels × level 0 or 1), each repeated 3 times and reported only as
// aggregates, with the minimum among them.
BENCHMARK (oversamplingHalfBand)
    ->ArgsProduct ({{1, 2}, {0, 1}})
    ->ArgNames ({"channels", "cpu"})
    ->Repetitions (3)
    ->ComputeStatistics ("min", minimumOf)
    ->ReportAggregatesOnly (true);
