// The floor of a per-frame export: a DLL of its own whose exports do nothing,
// with the plug-in's cdecl signatures, loaded and called the way a host calls
// the plug-in.
#include <stdint.h>

extern "C" int32_t EmptyHook(uint32_t, uint32_t, uint32_t, void*, void*)
{
    return 0;
}

extern "C" int32_t EmptyQueueHook(uint32_t, uint32_t, uint32_t, void*, void*, uint32_t, uint32_t, uint32_t*)
{
    return 0;
}
