// The per-frame hooks against the floor they cannot beat: an empty function
// of the same signature. Both sides are called through volatile pointers, so
// the compiler can inline neither and every iteration pays one indirect call.
// Each row registers two benchmarks, "<row>/hook" and "<row>/empty";
// script/bench runs them with repetitions in random interleaved order, so
// that the machine's noise falls on both, and compares their medians.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>

#include "empty_hooks.h"
#include "exports/exports.h"
#include "exports/slot_table.h"
#include "fake_platform.h"
#include "signal/result_codes.h"

namespace {

typedef int32_t (*Hook)(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*);
typedef int32_t (*QueueHook)(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*, uint32_t, uint32_t,
                             uint32_t*);

// What a host passes on every frame: slot 0 and its two surfaces.
HostSurface* FormatArgument = nullptr;
HostSurface* TargetArgument = nullptr;
uint32_t QueueValue = 1;

void CallHook(benchmark::State& state, Hook volatile* hook)
{
    for (auto _ : state)
        benchmark::DoNotOptimize((*hook)(0, 0, 0, FormatArgument, TargetArgument));
}

void CallQueueHook(benchmark::State& state, QueueHook volatile* hook, uint32_t* eighth)
{
    for (auto _ : state)
        benchmark::DoNotOptimize((*hook)(0, 0, 0, FormatArgument, TargetArgument, 0, 0, eighth));
}

Hook volatile Empty = EmptyHook;
QueueHook volatile EmptyQueue = EmptyQueueHook;
Hook volatile PostQueue = K2V_DDPostQueue;
Hook volatile PreDisplay = K2V_DDPreDisplay;
Hook volatile PreDisplayRect = K2V_DDPreDisplayRect;
Hook volatile PostDisplay = K2V_DDPostDisplay;
QueueHook volatile PreQueue = K2V_DDPreQueue;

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
    for (const QueueRow& row : QueueRows) {
        benchmark::RegisterBenchmark((std::string(row.name) + "/hook").c_str(), CallQueueHook, &PreQueue, row.eighth);
        benchmark::RegisterBenchmark((std::string(row.name) + "/empty").c_str(), CallQueueHook, &EmptyQueue,
                                     row.eighth);
    }
    for (const HookRow& row : HookRows) {
        benchmark::RegisterBenchmark((std::string(row.name) + "/hook").c_str(), CallHook, row.hook);
        benchmark::RegisterBenchmark((std::string(row.name) + "/empty").c_str(), CallHook, &Empty);
    }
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
