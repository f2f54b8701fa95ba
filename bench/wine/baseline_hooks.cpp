// The floor of a per-frame export: a DLL of its own whose exports do nothing,
// with the plug-in's cdecl signatures, loaded and called the way a host calls
// the plug-in.
#include <stdint.h>

#include <type_traits>

#include "K2VXJQ_DD.h"

extern "C" std::remove_pointer<K2V_LifecycleHookProc>::type EmptyHook;
extern "C" std::remove_pointer<K2V_QueueHookProc>::type EmptyQueueHook;

int32_t EmptyHook(uint32_t, uint32_t, uint32_t, void*, void*)
{
    return 0;
}

int32_t EmptyQueueHook(uint32_t, uint32_t, uint32_t, void*, void*, uint32_t, uint32_t, uint32_t*)
{
    return 0;
}
