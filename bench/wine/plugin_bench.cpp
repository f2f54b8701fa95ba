// The built DLL under Wine, called through GetProcAddress pointers as a host
// calls it: the per-frame exports against the empty exports of the baseline
// DLL, the painting exports' whole call against their hold plus the same
// steps made inline, and the per-frame exports through the tracing copy
// (bin/traced/) against the plug-in's own, with what the copy may add.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "bench_timing.h"
#include "ddraw_surfaces.h"
#include "inline_signals.h"
#include "plugin_library.h"

namespace {

struct HookCall {
    LifecycleHook hook;
    void* format;
    void* target;
};

struct QueueCall {
    QueueHook hook;
    uint32_t* eighth;
};

// The two sides of a per-frame row, which differ in the function alone.
struct HookPair {
    HookCall plugin, baseline;
};

struct QueuePair {
    QueueCall plugin, baseline;
};

void CallHooks(const HookCall& call, int calls)
{
    int32_t results = 0;
    for (int i = 0; i < calls; ++i)
        results |= call.hook(0, 0, 0, call.format, call.target);
    if (results != 0)
        BenchFailed("a per-frame hook did not return 0");
}

void CallQueueHooks(const QueueCall& call, int calls)
{
    int32_t results = 0;
    for (int i = 0; i < calls; ++i)
        results |= call.hook(0, 0, 0, nullptr, nullptr, 0, 0, call.eighth);
    if (results != 0)
        BenchFailed("a queue hook did not return 0");
}

void PluginHook(void* context, int calls) { CallHooks(static_cast<HookPair*>(context)->plugin, calls); }
void BaselineHook(void* context, int calls) { CallHooks(static_cast<HookPair*>(context)->baseline, calls); }
void PluginQueueHook(void* context, int calls) { CallQueueHooks(static_cast<QueuePair*>(context)->plugin, calls); }
void BaselineQueueHook(void* context, int calls) { CallQueueHooks(static_cast<QueuePair*>(context)->baseline, calls); }

// The painting exports, each against its hold plus the same steps made
// inline with a hold of 0, on the same surface.
struct PaintingCall {
    const PluginLibrary* plugin;
    IDirectDrawSurface* surface;
};

void PostStart(void* context, int calls)
{
    const PaintingCall* call = static_cast<PaintingCall*>(context);
    for (int i = 0; i < calls; ++i)
        if (call->plugin->postStart(0, 0, 0, call->surface, call->surface) != 0)
            BenchFailed("K2V_DDPostStart");
}

void InlineStartSteps(void* context, int calls)
{
    IDirectDrawSurface* surface = static_cast<PaintingCall*>(context)->surface;
    for (int i = 0; i < calls; ++i)
        if (!InlineSurfaceSignal(surface, surface, StartRows.data(), uint32_t(StartRows.size()), 0))
            BenchFailed("the inline surface signal");
}

void InterlaceStart(void* context, int calls)
{
    const PaintingCall* call = static_cast<PaintingCall*>(context);
    for (int i = 0; i < calls; ++i)
        if (call->plugin->interlaceStart(0, 0) != 0)
            BenchFailed("K2V_DDInterlaceStart");
}

void InlineInterlaceSteps(void*, int calls)
{
    for (int i = 0; i < calls; ++i)
        if (!InlineWindowSignal(InterlaceRows.data(), uint32_t(InterlaceRows.size()), 0))
            BenchFailed("the inline window signal");
}

const int HookSamples = 101;
const int HookCallsPerSample = 200000;
const int HoldSamples = 5;
const uint32_t LongHoldMs = 1500;

void CompareHooks(const PluginLibrary& plugin, LifecycleHook empty, QueueHook emptyQueue, void* surface)
{
    static uint32_t queueValue = 1;
    QueuePair queueRows[] = {
        {{plugin.preQueue, &queueValue}, {emptyQueue, &queueValue}},
        {{plugin.preQueue, nullptr}, {emptyQueue, nullptr}},
    };
    const char* queueNames[] = {"K2V_DDPreQueue, eighth argument set", "K2V_DDPreQueue, eighth argument null"};
    for (int i = 0; i < 2; ++i)
        Compare({"hooks in the DLL", queueNames[i], 1.5, PluginQueueHook, BaselineQueueHook, &queueRows[i],
                 HookSamples, HookCallsPerSample, 0});

    struct {
        const char* name;
        LifecycleHook hook;
    } hookRows[] = {
        {"K2V_DDPostQueue", plugin.postQueue},
        {"K2V_DDPreDisplay", plugin.preDisplay},
        {"K2V_DDPreDisplayRect", plugin.preDisplayRect},
        {"K2V_DDPostDisplay, slot signalled", plugin.postDisplay},
    };
    for (const auto& row : hookRows) {
        HookPair pair = {{row.hook, surface, surface}, {empty, surface, surface}};
        Compare({"hooks in the DLL", row.name, 1.5, PluginHook, BaselineHook, &pair, HookSamples,
                 HookCallsPerSample, 0});
    }
}

// What the tracing copy may add to a per-frame call: its line, its surface
// words, and for K2V_DDPostDisplay the display's, within a tenth of a frame
// at 60 Hz. Few calls a sample: each one writes a line to the log.
const double TracingAllowanceUs = 167;
const int TracedSamples = 51;
const int TracedCallsPerSample = 200;

void CompareTracingCopy(const PluginLibrary& plugin, void* surface)
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring log = std::wstring(temp) + L"k2v-bench-trace-" + std::to_wstring(GetCurrentProcessId()) +
                             L".csv";
    SetEnvironmentVariableW(L"K2V_TRACE_LOG", log.c_str());
    PluginLibrary traced;
    if (!LoadPluginFrom(&traced, L"traced\\K2VXJQ_DD.dll")) {
        BenchFailed("the tracing copy in traced\\ or one of its exports is missing");
        return;
    }
    // Its slot 0 past its first display, as the plug-in's is.
    if (traced.postDisplay(0, 0, 0, surface, surface) != 0)
        BenchFailed("the first K2V_DDPostDisplay of slot 0 through the tracing copy");
    static uint32_t queueValue = 1;
    QueuePair queue = {{traced.preQueue, &queueValue}, {plugin.preQueue, &queueValue}};
    Compare({"tracing copy", "K2V_DDPreQueue, eighth argument set", 1.0, PluginQueueHook, BaselineQueueHook, &queue,
             TracedSamples, TracedCallsPerSample, 0, TracingAllowanceUs});
    struct {
        const char* name;
        LifecycleHook copy, real;
    } hookRows[] = {
        {"K2V_DDPreDisplay", traced.preDisplay, plugin.preDisplay},
        {"K2V_DDPostDisplay, slot signalled", traced.postDisplay, plugin.postDisplay},
    };
    for (const auto& row : hookRows) {
        HookPair pair = {{row.copy, surface, surface}, {row.real, surface, surface}};
        Compare({"tracing copy", row.name, 1.0, PluginHook, BaselineHook, &pair, TracedSamples,
                 TracedCallsPerSample, 0, TracingAllowanceUs});
    }
    UnloadPlugin(&traced);
    DeleteFileW(log.c_str());
}

void CompareHolds(const PluginLibrary& plugin, IDirectDrawSurface* fullHdSurface)
{
    PaintingCall postStart = {&plugin, fullHdSurface};
    Compare({"whole call over hold", "K2V_DDPostStart, 1920x1080x32", 1.01, PostStart, InlineStartSteps, &postStart,
             HoldSamples, 1, LongHoldMs});
    if (!RegisterInlineWindowClass()) {
        BenchFailed("registering the inline window class");
        return;
    }
    PaintingCall interlaceStart = {&plugin, nullptr};
    Compare({"whole call over hold", "K2V_DDInterlaceStart", 1.01, InterlaceStart, InlineInterlaceSteps,
             &interlaceStart, HoldSamples, 1, LongHoldMs});
}

}  // namespace

int main(int argc, char** argv)
{
    ParseBenchArguments(argc, argv);
    PluginLibrary plugin;
    if (!LoadPlugin(&plugin)) {
        fprintf(stderr, "K2VXJQ_DD.dll or one of its exports is missing\n");
        return 1;
    }
    HMODULE baseline = LoadLibraryA("k2v_bench_baseline.dll");
    LifecycleHook empty = nullptr;
    QueueHook emptyQueue = nullptr;
    if (baseline != nullptr) {
        empty = reinterpret_cast<LifecycleHook>(reinterpret_cast<void*>(GetProcAddress(baseline, "EmptyHook")));
        emptyQueue =
            reinterpret_cast<QueueHook>(reinterpret_cast<void*>(GetProcAddress(baseline, "EmptyQueueHook")));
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
    CompareTracingCopy(plugin, small.surface);

    if (plugin.postInitialize(0, 0, 0, nullptr, nullptr) != 0)
        BenchFailed("K2V_DDPostInitialize");
    CompareHolds(plugin, fullHd.surface);

    ReleaseTestSurface(&fullHd);
    ReleaseTestSurface(&small);
    FreeLibrary(baseline);
    UnloadPlugin(&plugin);
    return BenchExitCode();
}
