#pragma once
#include <stdint.h>

#include "K2VXJQ_DD.h"  // SlotCount

// Two flags for each of the host's four device slots. Plain memory, zero at
// load, shared by every caller; any non-zero value counts as set.

extern uint32_t SlotInitialized[SlotCount];
extern uint32_t SlotCodeShown[SlotCount];

inline bool IsValidSlot(uint32_t slot)
{
    return slot < SlotCount;
}
