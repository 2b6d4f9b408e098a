// Editor cost per page at 1600 x 800 and 3200 x 1600 with a bass note flowing through the processor:
//   Tick:    one 33 ms timer tick plus painting what it invalidated, averaged over 3 s of ticks (91);
//            timer_ms is the part spent in the timer callback itself.
//   Repaint: one full repaint of the window (the bars, rail and shown page blit their kept images).
// The editor sits in a real window so that painting goes through the platform's repaint path; run under
// `xvfb-run -a` when there is no display. Only the tick and its painting are timed, not the audio, and the time
// is the message thread's own CPU time, so that other processes on a busy machine do not count.

#include "tools/EditorDriver.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

#include <ctime>

#include <dlfcn.h>

namespace
{
constexpr int ticksPerRun = 91; // 3 s at 33 ms

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

/** A bare X server (Xvfb without a window manager) lacks the window-manager atoms JUCE looks up without
    creating them; outside a JUCE application (no X error handler) a window then dies on the first BadAtom.
    Interning them on a connection of our own makes them exist server-wide. */
void ensureWindowManagerAtoms()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    const auto open = (OpenDisplay) dlsym (x11, "XOpenDisplay");
    const auto intern = (InternAtom) dlsym (x11, "XInternAtom");
    if (open != nullptr && intern != nullptr)
        if (auto* display = open (nullptr))
        {
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR", "_MOTIF_WM_HINTS",
                                "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE" })
                intern (display, name, 0);
            // Kept open: Xvfb resets, forgetting the atoms, when its last client leaves.
            return;
        }
    dlclose (x11);
}

// Before main: JUCE looks the atoms up once, when it first connects.
[[maybe_unused]] const bool windowManagerAtomsReady = (ensureWindowManagerAtoms(), true);
} // namespace

namespace juce
{
// JUCE's Linux message pump (not in its public headers). The window only paints again once X has reported
// the previous shared-memory image as shown, and that report arrives through the message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void pumpMessages()
{
    for (int round = 0; round < 3; ++round)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    }
}

struct OpenEditor
{
    OpenEditor (int width, int page) : driver (processor), editor (processor)
    {
        editor.stopTimer();
        editor.setSize (width, width / 2);
        editor.showPage (page);
        editor.addToDesktop (0);
        editor.setVisible (true);
        for (int i = 0; i < 30; ++i) // caches built, meters and analyser moving
            step();
        fullRepaint();
    }

    ~OpenEditor() { editor.removeFromDesktop(); }

    bool hasWindow() { return editor.getPeer() != nullptr; }

    void paintPending() { editor.getPeer()->performAnyPendingRepaintsNow(); }

    double step()
    {
        driver.feed ((int) (driver.sampleRate * TharnokeEditor::timerIntervalMs / 1000.0));
        pumpMessages();
        const auto start = threadSeconds();
        editor.timerCallback();
        const auto timerDone = threadSeconds();
        paintPending();
        timerSeconds += timerDone - start;
        return threadSeconds() - start;
    }

    double fullRepaint()
    {
        pumpMessages();
        const auto start = threadSeconds();
        editor.repaint();
        paintPending();
        return threadSeconds() - start;
    }

    double timerSeconds = 0;
    TharnokeProcessor processor;
    EditorDriver driver;
    TharnokeEditor editor;
};

void editorTick (benchmark::State& state)
{
    OpenEditor open ((int) state.range (1), (int) state.range (0));
    if (! open.hasWindow())
    {
        state.SkipWithError ("no display: run under xvfb-run -a");
        return;
    }
    open.timerSeconds = 0;
    for (auto _ : state)
        state.SetIterationTime (open.step());
    state.counters["timer_ms"] = open.timerSeconds * 1000.0 / (double) state.iterations();
}

void editorFullRepaint (benchmark::State& state)
{
    OpenEditor open ((int) state.range (1), (int) state.range (0));
    if (! open.hasWindow())
    {
        state.SkipWithError ("no display: run under xvfb-run -a");
        return;
    }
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
} // namespace

BENCHMARK (editorTick)->Apply (pagesAndWidths)->Iterations (ticksPerRun);
BENCHMARK (editorFullRepaint)->Apply (pagesAndWidths)->Iterations (30);
