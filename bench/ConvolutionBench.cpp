// The cabinet convolution alone: two slots, each a stereo response, on a stereo bus. Side by side:
// JUCE's default (uniform) Convolution, JUCE's non-uniform one with a 64-sample head, and the
// slots' ZeroLatencyConvolution, over block sizes and response lengths. core_pct is the mean share
// of one core; cpu_max_us the slowest single block in the thread's own CPU time (the audio
// thread's worst case, without the time a busy machine preempts it). Repeated runs report their
// minimum beside mean and median, the figure least disturbed by other work on the machine.
// Also the raw FFTs: JUCE's own (fallback) real FFT against FFTW's, forward plus inverse.

#include "bench/BenchStatistics.h"
#include "engine/dsp/AlignedFloats.h"
#include "engine/dsp/RealFft.h"
#include "engine/dsp/ZeroLatencyConvolution.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

juce::AudioBuffer<float> decayingStereoNoise (int length, unsigned seed)
{
    juce::AudioBuffer<float> buffer (2, length);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, noise (random) * (float) std::exp (-i / (0.3 * sampleRate)));
    return buffer;
}

enum class Engine
{
    juceUniform,
    juceNonUniform,
    zeroLatency
};

/** Two slots of one kind, with the same calls the cabinet engine makes. */
struct Slots
{
    Slots (Engine kind, int blockSize, int length)
        : engine (kind)
    {
        for (int s = 0; s < 2; ++s)
        {
            auto response = decayingStereoNoise (length, (unsigned) s + 1);
            if (kind == Engine::zeroLatency)
            {
                ours[s].setImpulseResponse (std::move (response), sampleRate, true);
                ours[s].prepare (sampleRate, blockSize, 2);
            }
            else
            {
                auto& convolution = kind == Engine::juceUniform ? uniform[s] : nonUniform[s];
                convolution.loadImpulseResponse (std::move (response), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                                 juce::dsp::Convolution::Trim::no,
                                                 juce::dsp::Convolution::Normalise::no);
                convolution.prepare ({sampleRate, (juce::uint32) blockSize, 2});
            }
        }
    }

    void process (int s, juce::AudioBuffer<float>& buffer, int numSamples)
    {
        if (engine == Engine::zeroLatency)
        {
            ours[s].process (buffer.getArrayOfWritePointers(), 2, numSamples);
            return;
        }
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) numSamples);
        (engine == Engine::juceUniform ? uniform[s] : nonUniform[s])
            .process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    Engine engine;
    juce::dsp::Convolution uniform[2];
    juce::dsp::Convolution nonUniform[2] = {juce::dsp::Convolution (juce::dsp::Convolution::NonUniform{64}),
                                            juce::dsp::Convolution (juce::dsp::Convolution::NonUniform{64})};
    ZeroLatencyConvolution ours[2];
};

std::vector<float> noiseOf (int size)
{
    std::vector<float> samples ((size_t) size);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (auto& x : samples)
        x = noise (random);
    return samples;
}

void twoStereoSlots (benchmark::State& state, Engine kind)
{
    const int blockSize = (int) state.range (0);
    const int length = (int) (state.range (1) * sampleRate / 1000);
    Slots slots (kind, blockSize, length);

    // Fresh noise every block, copied from a table outside the measured time.
    juce::AudioBuffer<float> buffers[2] = {{2, blockSize}, {2, blockSize}};
    const auto table = noiseOf (4 * 48000);
    size_t position = 0;
    double slowest = 0.0;

    for (auto _ : state)
    {
        for (auto& buffer : buffers)
            for (int c = 0; c < 2; ++c)
            {
                if (position + (size_t) blockSize > table.size())
                    position = 0;
                buffer.copyFrom (c, 0, table.data() + position, blockSize);
                position += (size_t) blockSize;
            }

        const double cpuStart = threadCpuMicros();
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < 2; ++s)
            slots.process (s, buffers[s], blockSize);
        const auto end = std::chrono::steady_clock::now();
        slowest = std::max (slowest, threadCpuMicros() - cpuStart);
        state.SetIterationTime (std::chrono::duration<double> (end - start).count());
        benchmark::ClobberMemory();
    }

    state.counters["core_pct"] = benchmark::Counter (
        blockSize / sampleRate / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["cpu_max_us"] = slowest;
    state.counters["block_us"] = blockSize / sampleRate * 1.0e6;
}

void convolutionArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({"block", "ms"});
    for (int ms : {100, 500, 2000})
        for (int block : {32, 64, 128, 256, 512, 1024, 2048})
            b->Args ({block, ms});
    b->MinTime (0.5)->Repetitions (3)->ComputeStatistics ("min", minimumOf);
}

//==============================================================================
void fftJuce (benchmark::State& state)
{
    const int order = (int) state.range (0);
    juce::dsp::FFT fft (order);
    const auto input = noiseOf (1 << order);
    std::vector<float> data ((size_t) (2 << order));
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), data.begin());
        fft.performRealOnlyForwardTransform (data.data(), true);
        fft.performRealOnlyInverseTransform (data.data());
        benchmark::DoNotOptimize (data.data());
    }
}

void fftFftw (benchmark::State& state)
{
    const int size = 1 << (int) state.range (0);
    RealFft fft (size);
    AlignedFloats time ((size_t) size), spectrum (RealFft::spectrumSize (size));
    const auto input = noiseOf (size);
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), time.get());
        fft.forward (time.get(), spectrum.get());
        fft.inverse (spectrum.get(), time.get());
        benchmark::DoNotOptimize (time.get());
    }
}
} // namespace

BENCHMARK_CAPTURE (twoStereoSlots, juceUniform, Engine::juceUniform)->Apply (convolutionArguments)->UseManualTime();
BENCHMARK_CAPTURE (twoStereoSlots, juceNonUniform64, Engine::juceNonUniform)
    ->Apply (convolutionArguments)
    ->UseManualTime();
BENCHMARK_CAPTURE (twoStereoSlots, zeroLatency, Engine::zeroLatency)->Apply (convolutionArguments)->UseManualTime();
BENCHMARK (fftJuce)->DenseRange (7, 15, 2)->ArgName ("log2size");
BENCHMARK (fftFftw)->DenseRange (7, 15, 2)->ArgName ("log2size");
