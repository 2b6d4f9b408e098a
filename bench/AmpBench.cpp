#include "bench/BenchStatistics.h"
#include "engine/dsp/AmpHead.h"
#include "engine/dsp/CpuLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
/** One amp head on a bass-like signal at high drive; reports the share of one core as core_pct.
    Arguments: the CPU level the head may use (0 portable, 1 avx2; held at the machine's
    own if lower, shown as the label) and the voicing, whose clipper curves differ. */
void ampHead (benchmark::State& state, double sampleRate, int blockSize)
{
    const tn::cpu::ScopedLevel held ((tn::cpu::Level) state.range (0));
    state.SetLabel (tn::cpu::name (tn::cpu::active()));

    AmpSettings settings; // comp 4, mix 6, tone centred
    settings.drive = 0.9f;

    AmpHead head;
    head.prepare (sampleRate, blockSize);
    head.setVoicing ((int) state.range (1));
    head.setParameters (settings);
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

void levelsAndVoicings (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "level", "voicing" })->ArgsProduct ({ { 0, 1 }, { 0, 1, 2 } });
    b->Repetitions (3)->ComputeStatistics ("min", minimumOf);
}
} // namespace

BENCHMARK_CAPTURE (ampHead, 48k_block32, 48000.0, 32)->Apply (levelsAndVoicings);
BENCHMARK_CAPTURE (ampHead, 48k_block512, 48000.0, 512)->Apply (levelsAndVoicings);
BENCHMARK_CAPTURE (ampHead, 96k_block512, 96000.0, 512)->Apply (levelsAndVoicings);
