#pragma once
// The floor of a per-frame hook: functions that do nothing, with the exports'
// own signatures, in a file of their own so that nothing is known of them
// where they are called.
#include <stdint.h>

struct HostSurface;

int32_t EmptyHook(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*);
int32_t EmptyQueueHook(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*, uint32_t, uint32_t, uint32_t*);
