// The built DLL under Wine, called through GetProcAddress pointers as a host
// calls it: the per-frame exports against the empty exports of the baseline
// DLL, and the painting exports' whole call against their hold plus the same
// steps made inline, beside those steps made with their hold against the
// same baseline: the row of the steps against themselves.
#include <windows.h>

#include <stdio.h>

#include "bench_timing.h"
#include "inline_signals.h"
#include "plugin_calls.h"

namespace {

void PluginHook(void* context, int calls) { CallFrameHook(static_cast<FrameCall*>(context)[0], calls); }
void BaselineHook(void* context, int calls) { CallFrameHook(static_cast<FrameCall*>(context)[1], calls); }

// The painting exports, each against its hold plus the same steps made
// inline with a hold of 0, on the same surface.
struct PaintingCall {
    const PluginLibrary* plugin;
    IDirectDrawSurface* surface;
};

void PostStart(void* context, int calls)
{
    const PaintingCall* call = static_cast<PaintingCall*>(context);
    CallPostStart(*call->plugin, call->surface, calls);
}

const uint32_t LongHoldMs = 1500;

void InlineStartStepsHeldFor(void* context, int calls, uint32_t holdMs)
{
    IDirectDrawSurface* surface = static_cast<PaintingCall*>(context)->surface;
    for (int i = 0; i < calls; ++i)
        if (!InlineSurfaceSignal(surface, surface, StartRows.data(), uint32_t(StartRows.size()), holdMs))
            BenchFailed("the inline surface signal");
}

void InlineStartSteps(void* context, int calls) { InlineStartStepsHeldFor(context, calls, 0); }
void InlineStartStepsHeld(void* context, int calls) { InlineStartStepsHeldFor(context, calls, LongHoldMs); }

void InterlaceStart(void* context, int calls)
{
    CallInterlaceStart(*static_cast<PaintingCall*>(context)->plugin, calls);
}

void InlineInterlaceStepsHeldFor(int calls, uint32_t holdMs)
{
    for (int i = 0; i < calls; ++i)
        if (!InlineWindowSignal(InterlaceRows.data(), uint32_t(InterlaceRows.size()), holdMs))
            BenchFailed("the inline window signal");
}

void InlineInterlaceSteps(void*, int calls) { InlineInterlaceStepsHeldFor(calls, 0); }
void InlineInterlaceStepsHeld(void*, int calls) { InlineInterlaceStepsHeldFor(calls, LongHoldMs); }

const int HookSamples = 101;
const int HookCallsPerSample = 200000;
// Ten pairs a row: the hold's own variation, about a millisecond, is a
// fifteenth of the 1 % the rows allow.
const int HoldSamples = 10;

void CompareHooks(const PluginLibrary& plugin, K2V_LifecycleHookProc empty, K2V_QueueHookProc emptyQueue, void* surface)
{
    FrameRow rows[FrameRowCount];
    FrameRows(plugin, surface, rows);
    for (const FrameRow& row : rows) {
        FrameCall sides[2] = {row.call, EmptyFrameCall(row, empty, emptyQueue)};
        Compare({"hooks in the DLL", row.name, 1.5, PluginHook, BaselineHook, sides, HookSamples,
                 HookCallsPerSample, 0, false});
    }
}

void CompareHolds(const PluginLibrary& plugin, IDirectDrawSurface* fullHdSurface)
{
    PaintingCall postStart = {&plugin, fullHdSurface};
    Compare({"whole call over hold", "K2V_DDPostStart, 1920x1080x32", 1.01, PostStart, InlineStartSteps, &postStart,
             HoldSamples, 1, LongHoldMs, false});
    Compare({"whole call over hold", "K2V_DDPostStart's steps inline with their hold, against themselves (A/A)",
             1.01, InlineStartStepsHeld, InlineStartSteps, &postStart, HoldSamples, 1, LongHoldMs, false, "aa"});
    if (!RegisterInlineWindowClass()) {
        BenchFailed("registering the inline window class");
        return;
    }
    PaintingCall interlaceStart = {&plugin, nullptr};
    Compare({"whole call over hold", "K2V_DDInterlaceStart", 1.01, InterlaceStart, InlineInterlaceSteps,
             &interlaceStart, HoldSamples, 1, LongHoldMs, false});
    Compare({"whole call over hold", "K2V_DDInterlaceStart's steps inline with their hold, against themselves (A/A)",
             1.01, InlineInterlaceStepsHeld, InlineInterlaceSteps, &interlaceStart, HoldSamples, 1, LongHoldMs, false,
             "aa"});
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (!ReadBenchArguments("k2v_plugin_bench", argc, argv, &status))
        return status;
    PluginLibrary plugin;
    if (!LoadPlugin(&plugin)) {
        fprintf(stderr, "K2VXJQ_DD.dll or one of its exports is missing\n");
        return 1;
    }
    HMODULE baseline = LoadLibraryA("k2v_bench_baseline.dll");
    K2V_LifecycleHookProc empty = nullptr;
    K2V_QueueHookProc emptyQueue = nullptr;
    if (baseline != nullptr) {
        empty = reinterpret_cast<K2V_LifecycleHookProc>(reinterpret_cast<void*>(GetProcAddress(baseline, "EmptyHook")));
        emptyQueue =
            reinterpret_cast<K2V_QueueHookProc>(reinterpret_cast<void*>(GetProcAddress(baseline, "EmptyQueueHook")));
    }
    TestSurface small, fullHd;
    if (empty == nullptr || emptyQueue == nullptr || !CreateTestSurface(640, 480, 32, &small) ||
        !CreateTestSurface(1920, 1080, 32, &fullHd)) {
        fprintf(stderr, "no baseline DLL or no DirectDraw surfaces\n");
        return 1;
    }

    // Slot 0's first display sends the start code; every display after it
    // is the per-frame path that is measured.
    if (plugin.postDisplay(0, 0, 0, small.surface, small.surface) != 0)
        BenchFailed("the first K2V_DDPostDisplay of slot 0");
    CompareHooks(plugin, empty, emptyQueue, small.surface);

    if (plugin.postInitialize(0, 0, 0, nullptr, nullptr) != 0)
        BenchFailed("K2V_DDPostInitialize");
    CompareHolds(plugin, fullHd.surface);

    ReleaseTestSurface(&fullHd);
    ReleaseTestSurface(&small);
    FreeLibrary(baseline);
    UnloadPlugin(&plugin);
    return BenchExitCode();
}
