// Editor cost per page at 1600 x 800 and 3200 x 1600 with a bass note flowing through the processor:
//   Tick:    one 33 ms timer tick plus painting what it invalidated, averaged over 3 s of ticks (91);
//            timer_ms is the part spent in the timer callback itself. At each CPU level the machine runs
//            (the pixel kernels differ), named in the label.
//   Repaint: one full repaint of the window (the bars, rail and shown page blit their kept images).
// Painting is done as a window does it: the invalidated regions are collected, then the editor paints into a
// window-sized image clipped to them. No display is needed. Only the tick and its painting are timed, not the
// audio; the time is the thread's own CPU time, so other processes on a busy machine do not count.

#include "engine/dsp/CpuLevel.h"
#include "tools/EditorDriver.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace
{
constexpr int ticksPerRun = 91; // 3 s at 33 ms

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

struct OpenEditor
{
    OpenEditor (int width, int page) : driver (processor), editor (processor)
    {
        editor.stopTimer();
        editor.setSize (width, width / 2);
        editor.showPage (page);
        window = std::make_unique<PaintedWindow> (editor);

        for (int i = 0; i < 30; ++i) // caches built, meters and analyser moving
            step();
        fullRepaint();
    }

    double step()
    {
        driver.feed ((int) (driver.sampleRate * TharnokeEditor::timerIntervalMs / 1000.0));
        const auto start = threadSeconds();
        editor.timerCallback();
        const auto timerDone = threadSeconds();
        window->paintPending();
        timerSeconds += timerDone - start;
        return threadSeconds() - start;
    }

    double fullRepaint()
    {
        const auto start = threadSeconds();
        editor.repaint();
        window->paintPending();
        return threadSeconds() - start;
    }

    double timerSeconds = 0;
    TharnokeProcessor processor;
    EditorDriver driver;
    TharnokeEditor editor;
    std::unique_ptr<PaintedWindow> window;
};

void editorTick (benchmark::State& state)
{
    const tn::cpu::ScopedLevel held ((tn::cpu::Level) state.range (2));
    state.SetLabel (tn::cpu::name (tn::cpu::active()));
    OpenEditor open ((int) state.range (1), (int) state.range (0));
    open.timerSeconds = 0;
    for (auto _ : state)
        state.SetIterationTime (open.step());
    state.counters["timer_ms"] = open.timerSeconds * 1000.0 / (double) state.iterations();
}

void editorFullRepaint (benchmark::State& state)
{
    OpenEditor open ((int) state.range (1), (int) state.range (0));
    for (auto _ : state)
        state.SetIterationTime (open.fullRepaint());
}

void pagesAndWidths (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "page", "width" });
    for (const auto width : { 1600, 3200 })
        for (int page = 0; page < 4; ++page)
            b->Args ({ page, width });
    b->UseManualTime()->Unit (benchmark::kMillisecond);
}

void pagesWidthsAndLevels (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "page", "width", "level" });
    for (const auto width : { 1600, 3200 })
        for (int page = 0; page < 4; ++page)
            for (int level = 0; level <= (int) tn::cpu::detected(); ++level)
                b->Args ({ page, width, level });
    b->UseManualTime()->Unit (benchmark::kMillisecond);
}
} // namespace

BENCHMARK (editorTick)->Apply (pagesWidthsAndLevels)->Iterations (ticksPerRun);
BENCHMARK (editorFullRepaint)->Apply (pagesAndWidths)->Iterations (30);
