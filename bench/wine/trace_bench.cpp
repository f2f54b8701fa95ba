// The tracing copy under Wine as an integrator sets it up beside a host: the
// copy as K2VXJQ_DD.dll in a folder of its own with the real plug-in beside
// it as K2VXJQ_DD.real.dll, writing its log to a file, timed against the
// real plug-in alone in the same run. Each row is judged on the time the
// copy adds to a call: a per-frame hook's against 1 % of a frame at 60 Hz,
// a painting export's against 1 % of its hold. The copy's added time is what
// the host waits for, whatever the plug-in's own steps take.
#include <windows.h>

#include <stdio.h>

#include "bench_timing.h"
#include "plugin_calls.h"
#include "trace_log_file.h"

namespace {

// Every call made through the copy, each of which must have its line in the log.
int tracedCalls = 0;

struct FrameSides {
    FrameCall traced, alone;
};

void TracedHook(void* context, int calls)
{
    CallFrameHook(static_cast<FrameSides*>(context)->traced, calls);
    tracedCalls += calls;
}

void AloneHook(void* context, int calls)
{
    CallFrameHook(static_cast<FrameSides*>(context)->alone, calls);
}

struct PaintingSides {
    const PluginLibrary* traced;
    const PluginLibrary* alone;
    IDirectDrawSurface* surface;
};

void TracedPostStart(void* context, int calls)
{
    const PaintingSides* sides = static_cast<PaintingSides*>(context);
    CallPostStart(*sides->traced, sides->surface, calls);
    tracedCalls += calls;
}

void AlonePostStart(void* context, int calls)
{
    const PaintingSides* sides = static_cast<PaintingSides*>(context);
    CallPostStart(*sides->alone, sides->surface, calls);
}

void TracedInterlaceStart(void* context, int calls)
{
    CallInterlaceStart(*static_cast<PaintingSides*>(context)->traced, calls);
    tracedCalls += calls;
}

void AloneInterlaceStart(void* context, int calls)
{
    CallInterlaceStart(*static_cast<PaintingSides*>(context)->alone, calls);
}

// Fewer calls than the plug-in's own rows: each traced call is a line of
// about 200 bytes in the log, and a few thousand calls a side time it well.
const int HookSamples = 21;
const int HookCallsPerSample = 500;
const double FramePercentUs = 1e6 / 60 / 100;  // 167 us
const int HoldSamples = 5;
const double HoldPercentUs = 1500.0 * 1000 / 100;  // 15 ms of the 1500 ms hold

void CompareHooks(const PluginLibrary& traced, const PluginLibrary& alone, void* surface)
{
    FrameRow tracedRows[FrameRowCount], aloneRows[FrameRowCount];
    FrameRows(traced, surface, tracedRows);
    FrameRows(alone, surface, aloneRows);
    for (int i = 0; i < FrameRowCount; ++i) {
        FrameSides sides = {tracedRows[i].call, aloneRows[i].call};
        Compare({"hooks through the copy", tracedRows[i].name, FramePercentUs, TracedHook, AloneHook, &sides,
                 HookSamples, HookCallsPerSample, 0, true});
    }
}

void CompareHolds(const PluginLibrary& traced, const PluginLibrary& alone, IDirectDrawSurface* fullHdSurface)
{
    PaintingSides sides = {&traced, &alone, fullHdSurface};
    Compare({"painting through the copy", "K2V_DDPostStart, 1920x1080x32: added time within 1 % of the hold",
             HoldPercentUs, TracedPostStart, AlonePostStart, &sides, HoldSamples, 1, 0, true});
    Compare({"painting through the copy", "K2V_DDInterlaceStart: added time within 1 % of the hold", HoldPercentUs,
             TracedInterlaceStart, AloneInterlaceStart, &sides, HoldSamples, 1, 0, true});
}

// The log, once the copy has closed it: a line for every call made through
// it, each with the real plug-in's result.
void CheckLog(const std::wstring& path)
{
    TraceLog trace;
    std::string error;
    if (!ReadTraceLogAt(path, &trace, &error))
        BenchFailed(("the copy's log cannot be read back: " + error).c_str());
    const std::vector<TracedCall>& calls = trace.calls;
    int notOk = 0;
    for (const TracedCall& call : calls)
        if (call.result != ResultOk)
            ++notOk;
    WIN32_FILE_ATTRIBUTE_DATA file = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &file);
    fprintf(stderr, "the copy's log: %d lines for %d calls, %lu bytes\n", int(calls.size()), tracedCalls,
            static_cast<unsigned long>(file.nFileSizeLow));
    if (int(calls.size()) != tracedCalls)
        BenchFailed("the copy's log has not one line for every call");
    if (notOk != 0)
        BenchFailed("the copy's log has lines that are not a call that returned ResultOk");
    DeleteFileW(path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (!ReadBenchArguments("k2v_trace_bench", argc, argv, &status))
        return status;
    const std::wstring log = UseFreshTraceLog("bench");
    // Both by full path: two modules, each with its own slot table.
    PluginLibrary alone, traced;
    if (!LoadPluginFrom(&alone, L"K2VXJQ_DD.dll") || !LoadPluginFrom(&traced, L"traced\\K2VXJQ_DD.dll") ||
        alone.module == traced.module) {
        fprintf(stderr, "K2VXJQ_DD.dll, the copy in traced\\ or one of their exports is missing\n");
        return 1;
    }
    TestSurface small, fullHd;
    if (!CreateTestSurface(640, 480, 32, &small) || !CreateTestSurface(1920, 1080, 32, &fullHd)) {
        fprintf(stderr, "no DirectDraw surfaces\n");
        return 1;
    }

    // Slot 0's first display on each side sends the start code; every
    // display after it is the per-frame path that is measured.
    if (traced.postDisplay(0, 0, 0, small.surface, small.surface) != 0 ||
        alone.postDisplay(0, 0, 0, small.surface, small.surface) != 0)
        BenchFailed("the first K2V_DDPostDisplay of slot 0");
    CompareHooks(traced, alone, small.surface);

    if (traced.postInitialize(0, 0, 0, nullptr, nullptr) != 0 || alone.postInitialize(0, 0, 0, nullptr, nullptr) != 0)
        BenchFailed("K2V_DDPostInitialize");
    tracedCalls += 2;
    CompareHolds(traced, alone, fullHd.surface);

    ReleaseTestSurface(&fullHd);
    ReleaseTestSurface(&small);
    UnloadPlugin(&traced);  // the copy closes its log
    CheckLog(log);
    UnloadPlugin(&alone);
    return BenchExitCode();
}
