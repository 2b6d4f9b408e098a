#include "engine/dsp/AmpHead.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
/** One amp head on a bass-like signal; reports the share of one core as core_pct. */
void ampHead (benchmark::State& state, double sampleRate, int blockSize)
{
    AmpHead head;
    head.prepare (sampleRate, blockSize);
    head.setVoicing (AmpHead::modern);
    head.setParameters (AmpSettings()); // the constructed defaults: comp 4, drive 5, mix 6
    head.reset();

    // A few seconds of a decaying 55 Hz note with harmonics, looped block by block.
    const int length = (int) sampleRate * 2;
    std::vector<float> input ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double phase = 2.0 * 3.141592653589793 * 55.0 * t;
        input[(size_t) i] = (float) (0.5 * std::exp (-t) * (std::sin (phase) + 0.3 * std::sin (2.0 * phase)));
    }

    std::vector<float> output ((size_t) blockSize);
    int position = 0;

    for (auto _ : state)
    {
        head.process (input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
        position += blockSize;
        if (position + blockSize > length)
            position = 0;
    }

    // core_pct = CPU time per block / block duration x 100.
    const double blockSeconds = blockSize / sampleRate;
    state.counters["core_pct"] = benchmark::Counter (blockSeconds / 100.0,
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE (ampHead, 48k_block64, 48000.0, 64);
BENCHMARK_CAPTURE (ampHead, 48k_block512, 48000.0, 512);
BENCHMARK_CAPTURE (ampHead, 96k_block64, 96000.0, 64);
BENCHMARK_CAPTURE (ampHead, 96k_block512, 96000.0, 512);
