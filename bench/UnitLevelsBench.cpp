// The units with versions for wider CPU levels, each at every level this machine runs, side by side: the
// share of one core (core_pct) at 48 kHz, block 512, with the unit set as in the costliest chain; the pixel
// kernels as the time to lay one 1600 x 800 picture over another three ways.

#include "bench/BenchStatistics.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/CpuLevel.h"
#include "engine/dsp/SmartExpander.h"
#include "engine/dsp/ZeroLatencyConvolution.h"
#include "ui/PixelBlend.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int block = 512;

/** Two seconds of a plucked low E with harmonics, looped block by block. */
const std::vector<float>& note()
{
    static const std::vector<float> samples = []
    {
        std::vector<float> x ((size_t) (2 * sampleRate));
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = (double) i / sampleRate;
            x[i] = (float) (0.6 * std::exp (-1.5 * t) *
                            (std::sin (2.0 * M_PI * 41.2 * t) + 0.4 * std::sin (2.0 * M_PI * 82.4 * t) +
                             0.2 * std::sin (2.0 * M_PI * 123.6 * t)));
        }
        return x;
    }();
    return samples;
}

/** Holds the CPU level at the benchmark's argument for as long as it lives, and names it in the label. */
struct LevelOfArgument
{
    explicit LevelOfArgument (benchmark::State& state)
        : held ((tn::cpu::Level) state.range (0))
    {
        state.SetLabel (tn::cpu::name (tn::cpu::active()));
    }

    tn::cpu::ScopedLevel held;
};

/** Runs `process (left, right)` on fresh blocks of the note at the level in the argument. */
template <typename Process> void runUnit (benchmark::State& state, Process&& process)
{
    const LevelOfArgument level (state);

    const auto& x = note();
    std::vector<float> left (block), right (block);
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (x.begin() + (long) position, block, left.begin());
        std::copy_n (x.begin() + (long) position, block, right.begin());
        position = (position + block) % (x.size() - block);
        process (left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
    }
    state.counters["core_pct"] = benchmark::Counter (
        block / sampleRate / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void compressor (benchmark::State& state)
{
    Compressor unit;
    unit.prepare (sampleRate, 12.0f, 220.0f);
    unit.setAmount (1.0f);
    runUnit (state, [&] (float* l, float*) { unit.process (l, block); });
}

void smartExpander (benchmark::State& state)
{
    SmartExpander unit;
    unit.prepare (sampleRate, block);
    unit.setParameters (true, 1.0f);
    std::vector<float> di (block);
    runUnit (state,
             [&] (float* l, float* r)
             {
                 std::copy_n (l, block, di.begin());
                 unit.process (di.data(), l, r, block);
             });
}

void cabinets (benchmark::State& state)
{
    ZeroLatencyConvolution slots[2];
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (auto& slot : slots)
    {
        juce::AudioBuffer<float> response (2, (int) (2 * sampleRate));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < response.getNumSamples(); ++i)
                response.setSample (c, i, noise (random) * (float) std::exp (-i / (0.3 * sampleRate)));
        slot.setImpulseResponse (std::move (response), sampleRate, true);
        slot.prepare (sampleRate, block, 2);
    }
    runUnit (state,
             [&] (float* l, float* r)
             {
                 float* channels[] = {l, r};
                 for (auto& slot : slots)
                     slot.process (channels, 2, block);
             });
}

void pixelBlend (benchmark::State& state)
{
    const LevelOfArgument level (state);
    constexpr int width = 1600, rows = 800;
    std::vector<juce::uint32> under ((size_t) width), over ((size_t) width), scratch ((size_t) width);
    std::vector<juce::uint8> rgb ((size_t) (3 * width));
    std::mt19937 random (5);
    for (int i = 0; i < width; ++i)
    {
        under[(size_t) i] = (juce::uint32) random() | 0xff000000u;
        const auto a = (juce::uint32) (random() % 256);
        over[(size_t) i] = (a << 24) | (a / 2 << 16) | (a / 3 << 8) | (a / 4);
    }
    for (auto _ : state)
        for (int row = 0; row < rows; ++row)
        {
            tn::ui::blendRunToRgb (rgb.data(), under.data(), over.data(), width, scratch.data());
            tn::ui::copyRgbToArgb (under.data(), rgb.data(), width);
            tn::ui::blendRun (under.data(), over.data(), width, 200);
        }
}

void levels (benchmark::internal::Benchmark* b)
{
    for (int level = 0; level <= (int) tn::cpu::detected(); ++level)
        b->Arg (level);
    b->ArgName ("level")->Repetitions (5)->ComputeStatistics ("min", minimumOf);
}
} // namespace

BENCHMARK (compressor)->Apply (levels);
BENCHMARK (smartExpander)->Apply (levels);
BENCHMARK (cabinets)->Apply (levels);
BENCHMARK (pixelBlend)->Apply (levels)->Unit (benchmark::kMicrosecond);
