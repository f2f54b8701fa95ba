// The per-frame hooks against the floor they cannot beat: an empty function
// of the same signature. Both sides are called through volatile pointers, so
// the compiler can inline neither and every call pays one indirect call.
//
// On a shared machine, separate benchmarks for the two sides catch different
// bursts of load. So each row is one benchmark that alternates the sides in
// short timed blocks (hook then empty, empty then hook, ...) and reports the
// median per call of each side and their ratio as counters.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "empty_hooks.h"
#include "exports/exports.h"
#include "exports/slot_table.h"
#include "fake_platform.h"
#include "signal/result_codes.h"

namespace {

typedef K2V_LifecycleHookProc Hook;
typedef K2V_QueueHookProc QueueHook;

// What a host passes on every frame: slot 0 and its two surfaces.
HostSurface* FormatArgument = nullptr;
HostSurface* TargetArgument = nullptr;
uint32_t QueueValue = 1;

Hook volatile Empty = EmptyHook;
QueueHook volatile EmptyQueue = EmptyQueueHook;
Hook volatile PostQueue = K2V_DDPostQueue;
Hook volatile PreDisplay = K2V_DDPreDisplay;
Hook volatile PreDisplayRect = K2V_DDPreDisplayRect;
Hook volatile PostDisplay = K2V_DDPostDisplay;
QueueHook volatile PreQueue = K2V_DDPreQueue;

// Long enough that reading the clock is lost in it (a few microseconds),
// short enough that a burst of load rarely falls on one side alone.
const int BlockCalls = 2048;

typedef std::chrono::steady_clock Clock;

double NsPerCall(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / BlockCalls;
}

double TimeHookBlock(Hook volatile* hook)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < BlockCalls; ++i)
        benchmark::DoNotOptimize((*hook)(0, 0, 0, FormatArgument, TargetArgument));
    return NsPerCall(start);
}

double TimeQueueBlock(QueueHook volatile* hook, uint32_t* eighth)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < BlockCalls; ++i)
        benchmark::DoNotOptimize((*hook)(0, 0, 0, FormatArgument, TargetArgument, 0, 0, eighth));
    return NsPerCall(start);
}

double Median(std::vector<double>& values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void ReportMedians(benchmark::State& state, std::vector<double>& hook, std::vector<double>& empty)
{
    const double hookNs = Median(hook);
    const double emptyNs = Median(empty);
    state.counters["hook_ns"] = hookNs;
    state.counters["empty_ns"] = emptyNs;
    state.counters["ratio"] = hookNs / emptyNs;
}

void CompareHook(benchmark::State& state, Hook volatile* hook)
{
    std::vector<double> hookNs, emptyNs;
    bool hookFirst = true;
    for (auto _ : state) {
        if (hookFirst) {
            hookNs.push_back(TimeHookBlock(hook));
            emptyNs.push_back(TimeHookBlock(&Empty));
        } else {
            emptyNs.push_back(TimeHookBlock(&Empty));
            hookNs.push_back(TimeHookBlock(hook));
        }
        hookFirst = !hookFirst;
    }
    ReportMedians(state, hookNs, emptyNs);
}

void CompareQueueHook(benchmark::State& state, uint32_t* eighth)
{
    std::vector<double> hookNs, emptyNs;
    bool hookFirst = true;
    for (auto _ : state) {
        if (hookFirst) {
            hookNs.push_back(TimeQueueBlock(&PreQueue, eighth));
            emptyNs.push_back(TimeQueueBlock(&EmptyQueue, eighth));
        } else {
            emptyNs.push_back(TimeQueueBlock(&EmptyQueue, eighth));
            hookNs.push_back(TimeQueueBlock(&PreQueue, eighth));
        }
        hookFirst = !hookFirst;
    }
    ReportMedians(state, hookNs, emptyNs);
}

struct HookRow {
    const char* name;
    Hook volatile* hook;
};

const HookRow HookRows[] = {
    {"K2V_DDPostQueue", &PostQueue},
    {"K2V_DDPreDisplay", &PreDisplay},
    {"K2V_DDPreDisplayRect", &PreDisplayRect},
    {"K2V_DDPostDisplay, slot signalled", &PostDisplay},
};

struct QueueRow {
    const char* name;
    uint32_t* eighth;
};

const QueueRow QueueRows[] = {
    {"K2V_DDPreQueue, eighth argument set", &QueueValue},
    {"K2V_DDPreQueue, eighth argument null", nullptr},
};

void RegisterRows()
{
    for (const QueueRow& row : QueueRows)
        benchmark::RegisterBenchmark(row.name, CompareQueueHook, row.eighth);
    for (const HookRow& row : HookRows)
        benchmark::RegisterBenchmark(row.name, CompareHook, row.hook);
}

// Slot 0's first display sends the start code once; every display after it
// is the per-frame path that is measured.
bool SignalSlotZero(FakeSurface* format, FakeSurface* target)
{
    FormatArgument = AsHost(format);
    TargetArgument = AsHost(target);
    const int32_t result = K2V_DDPostDisplay(0, 0, 0, FormatArgument, TargetArgument);
    return result == ResultOk && SlotCodeShown[0] != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    FakeSurface format = MakeFakeSurface(1, 1, 4, 32);
    FakeSurface target = MakeFakeSurface(640, 480, 640 * 4, 32);
    if (!SignalSlotZero(&format, &target)) {
        fprintf(stderr, "the first display of slot 0 did not signal\n");
        return 1;
    }
    RegisterRows();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
