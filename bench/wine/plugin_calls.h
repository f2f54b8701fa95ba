#pragma once
// The exports of a loaded K2VXJQ_DD.dll called back-to-back as a host calls
// them: the workloads of the benchmarks of the plug-in and of the tracing
// copy. A failed call is reported through BenchFailed.
#include <stdint.h>

#include "ddraw_surfaces.h"
#include "plugin_library.h"

// One per-frame hook with its arguments: a lifecycle hook on two surfaces,
// or, when queueHook is set, K2V_DDPreQueue with its eighth argument.
struct FrameCall {
    K2V_LifecycleHookProc hook;
    K2V_QueueHookProc queueHook;
    uint32_t* eighth;
    void* surface;
};

// The per-frame rows, in the table's order, each a hook of the library (or
// of the empty hooks) whose slot 0 has already signalled.
struct FrameRow {
    const char* name;
    FrameCall call;
};
const int FrameRowCount = 6;
void FrameRows(const PluginLibrary& plugin, void* surface, FrameRow rows[FrameRowCount]);
// The same rows' calls to the empty hooks of the baseline DLL.
FrameCall EmptyFrameCall(const FrameRow& row, K2V_LifecycleHookProc empty, K2V_QueueHookProc emptyQueue);

void CallFrameHook(const FrameCall& call, int calls);
// The painting exports on slot 0: the start code on a surface, the
// interlace code in the popup; each holds for 1500 ms.
void CallPostStart(const PluginLibrary& plugin, IDirectDrawSurface* surface, int calls);
void CallInterlaceStart(const PluginLibrary& plugin, int calls);
