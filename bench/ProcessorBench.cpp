// Whole-processor cost as a percentage of one core (core_pct): time per block over the block's duration.
// Init is the factory start sound; AllOn switches every unit on, with two-second stereo responses in both
// cabinet slots. Both run at each CPU level the machine has (the label names it), side by side per block size.

#include "bench/BenchStatistics.h"
#include "engine/TharnokeProcessor.h"
#include "engine/dsp/CpuLevel.h"
#include "tests/TwoSecondResponse.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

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

    // One second of a low E, replayed block by block, so the input is fresh without pausing the timer.
    const int period = (int) sampleRate;
    juce::AudioBuffer<float> input (2, period + block);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto v = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 41.2 * i / sampleRate);
        input.setSample (0, i, v);
        input.setSample (1, i, v);
    }
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    // Let ramps and fades settle before measuring.
    for (int i = 0; i < (int) (sampleRate / block); ++i)
        processor.processBlock (buffer, midi);

    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, position, block);
        position = (position + block) % period;

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double blockSeconds = block / sampleRate;
    // Seconds per block over the block's duration, as a percentage.
    state.counters["core_pct"] = benchmark::Counter (
        blockSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** The tests' two-second stereo response, written once to the temp folder. */
juce::File twoSecondImpulseResponse()
{
    static const juce::File file = writeTwoSecondResponse (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tharnoke-bench-ir.wav"));
    return file;
}

void setParameter (TharnokeProcessor& p, const char* id, float value)
{
    if (auto* param = p.parameters.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

/** The host block sizes the chain is measured at, each at every CPU level this machine runs, each the minimum of
    three repetitions in real time. */
void chainBlockSizes (benchmark::internal::Benchmark* b)
{
    std::vector<int64_t> levels;
    for (int level = 0; level <= (int) tn::cpu::detected(); ++level)
        levels.push_back (level);
    b->ArgsProduct ({ { 32, 64, 128, 512, 2048 }, levels })->ArgNames ({ "block", "level" });
    b->UseRealTime()->Repetitions (3)->ComputeStatistics ("min", minimumOf);
}

/** Runs the chain with the processor held at the level in the benchmark's second argument. */
void runChainAtLevel (benchmark::State& state, const std::function<void (TharnokeProcessor&)>& configure)
{
    const auto level = (tn::cpu::Level) state.range (1);
    tn::cpu::ScopedLevel held (level);
    state.SetLabel (tn::cpu::name (level));
    runProcessor (state, 48000.0, configure);
}

static void BM_ProcessorInit48k (benchmark::State& state)
{
    runChainAtLevel (state, {});
}
BENCHMARK (BM_ProcessorInit48k)->Apply (chainBlockSizes);

/** Every unit on, two-second stereo responses in both cabinet slots: the costliest chain. */
void switchAllOn (TharnokeProcessor& p)
{
    for (auto* id : { "ampOn", "satOn", "cabOn", "cabBOn", "eqOn", "subOn", "subSplit", "expanderOn", "gateOn", "limitOn" })
        setParameter (p, id, 1.0f);
    setParameter (p, "expander", 50.0f);
    for (int slot = 0; slot < 2; ++slot)
        p.loadImpulseResponse (slot, twoSecondImpulseResponse());
}

static void BM_ProcessorAllOn48k (benchmark::State& state)
{
    runChainAtLevel (state, switchAllOn);
}
BENCHMARK (BM_ProcessorAllOn48k)->Apply (chainBlockSizes);

/** Twenty seconds of the costliest chain, every callback timed: the median, the 99.9th percentile
    and the slowest callback in microseconds, beside the callback's own duration (block_us). The
    wall-clock figures include any time the thread was preempted on a busy machine; the cpu_
    figures count only the thread's own work. */
static void BM_ProcessorAllOnCallbacks (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const double sampleRate = 48000.0;
    TharnokeProcessor processor;
    switchAllOn (processor);
    processor.setPlayConfigDetails (2, 2, sampleRate, block);
    processor.prepareToPlay (sampleRate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const int numCallbacks = (int) (20.0 * sampleRate / block);
    std::vector<double> micros ((size_t) numCallbacks), cpuMicros ((size_t) numCallbacks);
    juce::Random random (3);

    for (auto _ : state)
    {
        for (int n = 0; n < numCallbacks; ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, 0.3f * (float) std::sin (0.0054 * (n * block + i)) + 0.01f * random.nextFloat());

            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMicros();
            processor.processBlock (buffer, midi);
            cpuMicros[(size_t) n] = threadCpuMicros() - cpuStart;
            micros[(size_t) n] = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        }
    }

    const auto report = [&state] (std::vector<double>& values, const std::string& prefix)
    {
        std::sort (values.begin(), values.end());
        state.counters[prefix + "median_us"] = values[values.size() / 2];
        state.counters[prefix + "p999_us"] = values[(size_t) (0.999 * (double) (values.size() - 1))];
        state.counters[prefix + "max_us"] = values.back();
    };
    report (micros, "");
    report (cpuMicros, "cpu_");
    state.counters["block_us"] = block / sampleRate * 1.0e6;
}
BENCHMARK (BM_ProcessorAllOnCallbacks)->Arg (32)->Arg (64)->Arg (512)->Iterations (1)->Unit (benchmark::kMillisecond);

// The tone core alone: amp and saturator on, everything else off (the frame's own stages remain).
static void BM_ProcessorAmpAndSaturator (benchmark::State& state)
{
    const double sampleRate = (double) state.range (1);
    const auto type = (float) state.range (2);
    runProcessor (state, sampleRate,
                  [type] (TharnokeProcessor& p)
                  {
                      for (auto* id : { "cabOn", "eqOn", "gateOn", "limitOn", "subOn", "expanderOn" })
                          setParameter (p, id, 0.0f);
                      setParameter (p, "ampOn", 1.0f);
                      setParameter (p, "satOn", 1.0f);
                      setParameter (p, "satType", type);
                  });
}
BENCHMARK (BM_ProcessorAmpAndSaturator)
    ->ArgsProduct ({ { 64, 512 }, { 48000, 96000 }, { 0, 1, 2 } })
    ->ArgNames ({ "block", "rate", "satType" })
    ->UseRealTime();

static void BM_ProcessorAmpOnly (benchmark::State& state)
{
    runProcessor (state, (double) state.range (1),
                  [] (TharnokeProcessor& p)
                  {
                      for (auto* id : { "cabOn", "eqOn", "gateOn", "limitOn", "subOn", "expanderOn", "satOn" })
                          setParameter (p, id, 0.0f);
                      setParameter (p, "ampOn", 1.0f);
                  });
}
BENCHMARK (BM_ProcessorAmpOnly)
    ->ArgsProduct ({ { 64, 512 }, { 48000, 96000 } })
    ->ArgNames ({ "block", "rate" })
    ->UseRealTime();
