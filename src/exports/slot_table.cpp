/*
 * Defines the slot flags through which the lifecycle hooks share state.
 */
#include "exports/slot_table.h"

uint32_t SlotInitialized[SlotCount];
uint32_t SlotCodeShown[SlotCount];
