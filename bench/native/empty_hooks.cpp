/*
 * Empty hooks that return 0 at once, leaving only call cost.
 */
#include "empty_hooks.h"

int32_t EmptyHook(uint32_t, uint32_t, uint32_t, void*, void*)
{
    return 0;
}

int32_t EmptyQueueHook(uint32_t, uint32_t, uint32_t, void*, void*, uint32_t, uint32_t, uint32_t*)
{
    return 0;
}
