// Whole-processor cost as a percentage of one core: time per block over the block's duration.

#include "engine/TharnokeProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void runProcessor (benchmark::State& state, double sampleRate, const std::function<void (TharnokeProcessor&)>& configure)
{
    const int block = (int) state.range (0);
    TharnokeProcessor processor;
    if (configure)
        configure (processor);
    processor.setPlayConfigDetails (2, 2, sampleRate, block);
    processor.prepareToPlay (sampleRate, block);

    juce::AudioBuffer<float> input (2, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;

    // Let ramps and fades settle before measuring.
    for (int i = 0; i < (int) (sampleRate / block); ++i)
        processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < block; ++i)
        {
            const auto v = 0.3f * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * 41.2 / sampleRate;
            input.setSample (0, i, v);
            input.setSample (1, i, v);
        }
        buffer.makeCopyOf (input, true);
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double blockSeconds = block / sampleRate;
    state.counters["cpu_pct_of_core"] = benchmark::Counter (
        100.0 / blockSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void setParameter (TharnokeProcessor& p, const char* id, float value)
{
    if (auto* param = p.parameters.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

static void BM_ProcessorInit48k (benchmark::State& state)
{
    runProcessor (state, 48000.0, {});
}
BENCHMARK (BM_ProcessorInit48k)->Arg (32)->Arg (64)->Arg (128)->Arg (512)->Arg (2048)->UseRealTime();

static void BM_ProcessorAllOn48k (benchmark::State& state)
{
    runProcessor (state, 48000.0,
                  [] (TharnokeProcessor& p)
                  {
                      for (auto* id : { "ampOn", "satOn", "cabOn", "cabBOn", "eqOn", "subOn", "subSplit", "expanderOn",
                                        "gateOn", "limitOn" })
                          setParameter (p, id, 1.0f);
                      setParameter (p, "expander", 50.0f);
                  });
}
BENCHMARK (BM_ProcessorAllOn48k)->Arg (32)->Arg (64)->Arg (128)->Arg (512)->Arg (2048)->UseRealTime();
