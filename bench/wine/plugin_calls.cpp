/*
 * Describes per-frame hook calls as data and runs them in tight loops, next to the loops for the
 * two painting exports. FrameRows fills the table from a loaded library, EmptyFrameCall derives
 * the matching baseline call, and CallFrameHook runs either one. A set queueHook is what marks a
 * call as the eight-argument kind throughout.
 */
#include "plugin_calls.h"

#include "bench_timing.h"

namespace {

// Static because the rows keep its address after FrameRows has returned.
uint32_t queueValue = 1;

// One loop per kind, so that the timed loop holds nothing but the call.
void CallLifecycleHooks(const FrameCall& call, int calls)
{
    // OR-ing keeps any nonzero result without a branch per call: 0, 0x60001, 0 ends as 0x60001. A
    // batch therefore reports at most one failure, however many calls failed.
    int32_t results = 0;
    for (int i = 0; i < calls; ++i)
        results |= call.hook(0, 0, 0, call.surface, call.surface);
    if (results != 0)
        BenchFailed("a per-frame hook did not return 0");
}

void CallQueueHooks(const FrameCall& call, int calls)
{
    int32_t results = 0;
    for (int i = 0; i < calls; ++i)
        results |= call.queueHook(0, 0, 0, nullptr, nullptr, 0, 0, call.eighth);
    if (results != 0)
        BenchFailed("a queue hook did not return 0");
}

}  // namespace

void FrameRows(const PluginLibrary& plugin, void* surface, FrameRow rows[FrameRowCount])
{
    // Each row sets exactly one of the two hook pointers. The last row relies on the caller having
    // made slot 0's first display already; otherwise its first call would hold for the start code.
    const FrameRow all[FrameRowCount] = {
        {"K2V_DDPreQueue, eighth argument set", {nullptr, plugin.preQueue, &queueValue, nullptr}},
        {"K2V_DDPreQueue, eighth argument null", {nullptr, plugin.preQueue, nullptr, nullptr}},
        {"K2V_DDPostQueue", {plugin.postQueue, nullptr, nullptr, surface}},
        {"K2V_DDPreDisplay", {plugin.preDisplay, nullptr, nullptr, surface}},
        {"K2V_DDPreDisplayRect", {plugin.preDisplayRect, nullptr, nullptr, surface}},
        {"K2V_DDPostDisplay, slot signalled", {plugin.postDisplay, nullptr, nullptr, surface}},
    };
    for (int i = 0; i < FrameRowCount; ++i)
        rows[i] = all[i];
}

FrameCall EmptyFrameCall(const FrameRow& row, K2V_LifecycleHookProc empty, K2V_QueueHookProc emptyQueue)
{
    // Only the function pointer changes, so both sides pass the same arguments.
    FrameCall call = row.call;
    if (call.queueHook != nullptr)
        call.queueHook = emptyQueue;
    else
        call.hook = empty;
    return call;
}

void CallFrameHook(const FrameCall& call, int calls)
{
    if (call.queueHook != nullptr)
        CallQueueHooks(call, calls);
    else
        CallLifecycleHooks(call, calls);
}

void CallPostStart(const PluginLibrary& plugin, IDirectDrawSurface* surface, int calls)
{
    // Slot 0 must be initialised first, or the export paints nothing and the row times an empty
    // call.
    for (int i = 0; i < calls; ++i)
        if (plugin.postStart(0, 0, 0, surface, surface) != 0)
            BenchFailed("K2V_DDPostStart");
}

void CallInterlaceStart(const PluginLibrary& plugin, int calls)
{
    for (int i = 0; i < calls; ++i)
        if (plugin.interlaceStart(0, 0) != 0)
            BenchFailed("K2V_DDInterlaceStart");
}
