/*
 * Measures TriBandSaturator processing one mono block with all three bands driven and mixed, over
 * two sample rates, two block sizes, three types and two CPU levels. Settings are applied once
 * after prepare. The input is one second of 55 Hz plus 1234.5 Hz, copied into the block before
 * each call and replayed in a loop. A level above the detected one is reported as an error.
 */
#include "engine/dsp/CpuLevel.h"
#include "engine/dsp/TriBandSaturator.h"

#include "bench/BenchStatistics.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// The saturator alone, all three bands driven hard and mixed in (the costliest setting), on a bass-like
// signal, at each processor level (cpu: 0 portable, 1 avx2), so its versions compare in one run.
// core_pct is the share of one core: time per block / block duration x 100.
static void BM_TriBandSaturator (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    const int type = (int) state.range (2);
    const auto level = (tn::cpu::Level) state.range (3);

    if (level > tn::cpu::detected())
    {
        state.SkipWithError ("level not available on this processor");
        return;
    }
    tn::cpu::ScopedLevel held (level);

    // JUCE's ScopedNoDenormals flushes denormals to zero until it goes out of scope.
    juce::ScopedNoDenormals noDenormals;

    TriBandSaturator saturator;
    saturator.prepare (sampleRate, blockSize);

    SaturationSettings settings;
    settings.enabled = true;
    settings.type = type;
    settings.lowDrive = 0.8f;
    settings.midDrive = 0.9f;
    settings.highDrive = 0.8f;
    settings.lowMix = 0.5f;
    settings.midMix = 0.7f;
    settings.highMix = 0.5f;
    saturator.setParameters (settings);

    // One second of source, e.g. 48000 samples at 48 kHz.
    const int length = (int) sampleRate;
    std::vector<float> source ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        source[(size_t) i] = (float) (0.4 * std::sin (2.0 * 3.141592653589793 * 55.0 * t) +
                                      0.1 * std::sin (2.0 * 3.141592653589793 * 1234.5 * t));
    }

    std::vector<float> block ((size_t) blockSize);
    int position = 0;

    for (auto _ : state)
    {
        // At 48 kHz with 512-sample blocks, 93 blocks fit (47616); the next would end at 48128, so
        // reading restarts at 0 and the last 384 samples go unused.
        if (position + blockSize > length)
            position = 0;
        // The copy is timed too; it restores fresh input because process overwrites the block.
        std::copy (source.begin() + position, source.begin() + position + blockSize, block.begin());
        position += blockSize;

        saturator.process (block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }

    // blockSize / (sampleRate × 100) equals block duration / 100, so core_pct is time per block as
    // a percentage of the block's duration.
    state.counters["core_pct"] = benchmark::Counter (
        blockSize / (sampleRate * 100.0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 2 × 2 × 3 × 2 = 24 configurations, each repeated 3 times and reported only as aggregates, with
// the minimum among them.
BENCHMARK (BM_TriBandSaturator)
    ->ArgNames ({"rate", "block", "type", "cpu"})
    ->ArgsProduct ({{48000, 96000}, {64, 512}, {0, 1, 2}, {0, 1}})
    ->Repetitions (3)
    ->ComputeStatistics ("min", minimumOf)
    ->ReportAggregatesOnly (true);
