#include "engine/dsp/Tuner.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// One editor tick of the tuner on the message thread: 33 ms of new input at 48 kHz arrives, then
// readPitch analyses a full window of a low E.
static void BM_TunerReadPitch (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int tickSamples = 1584; // 33 ms
    Tuner tuner;
    tuner.prepare (rate);

    std::vector<float> tick ((size_t) tickSamples);
    long position = 0;
    const auto feedTick = [&]
    {
        for (auto& x : tick)
        {
            const double phase = 6.283185307179586 * 41.2034 * (double) position++ / rate;
            x = (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2.0 * phase) + 0.1 * std::sin (3.0 * phase));
        }
        tuner.pushSamples (tick.data(), tickSamples, true);
    };

    for (int i = 0; i < 10; ++i) // fill the window
    {
        feedTick();
        tuner.readPitch();
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        feedTick();
        state.ResumeTiming();
        benchmark::DoNotOptimize (tuner.readPitch());
    }
}
BENCHMARK (BM_TunerReadPitch)->Unit (benchmark::kMicrosecond);
