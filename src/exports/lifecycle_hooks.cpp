#include "exports/exports.h"
#include "exports/slot_table.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"
#include "signal/surface_signaller.h"

namespace {

// The host's surfaces reach the signaller as they came, in the platform
// layer's opaque type.
int32_t SignalOnHostSurfaces(void* formatSurface, void* targetSurface, const uint32_t* code, uint32_t holdMs)
{
    return SignalOnSurface(static_cast<HostSurface*>(formatSurface), static_cast<HostSurface*>(targetSurface), code,
                           CodeLineCount, holdMs);
}

int32_t MarkInitialized(uint32_t slot)
{
    if (!IsValidSlot(slot))
        return ErrBadSlot;
    SlotInitialized[slot] = 1;
    return ResultOk;
}

}  // namespace

int32_t K2V_DDPostInitialize(uint32_t, uint32_t slot, uint32_t, void*, void*)
{
    return MarkInitialized(slot);
}

int32_t K2V_DDPostInitializeEx(uint32_t, uint32_t slot, uint32_t, void*, void*)
{
    return MarkInitialized(slot);
}

// The painting hooks refuse a slot outside the table before anything else, so
// a stray slot number neither paints nor holds the host.

int32_t K2V_DDPostStart(uint32_t, uint32_t slot, uint32_t, void* formatSurface, void* targetSurface)
{
    if (!IsValidSlot(slot))
        return ErrBadSlot;
    if (!SlotInitialized[slot])
        return ResultOk;
    return SignalOnHostSurfaces(formatSurface, targetSurface, StartCode, LongHold);
}

// Sends the start code at a slot's first display only; a failed signal is not
// tried again until the slot is deinitialised.
int32_t K2V_DDPostDisplay(uint32_t, uint32_t slot, uint32_t, void* formatSurface, void* targetSurface)
{
    if (!IsValidSlot(slot))
        return ErrBadSlot;
    if (SlotCodeShown[slot])
        return ResultOk;
    const int32_t result = SignalOnHostSurfaces(formatSurface, targetSurface, StartCode, LongHold);
    SlotCodeShown[slot] = 1;
    return result;
}

int32_t K2V_DDPrePause(uint32_t, uint32_t slot, uint32_t, void* formatSurface, void* targetSurface)
{
    if (!IsValidSlot(slot))
        return ErrBadSlot;
    if (!SlotInitialized[slot])
        return ResultOk;
    return SignalOnHostSurfaces(formatSurface, targetSurface, StopCode, ShortHold);
}

int32_t K2V_DDPreDeinitialize(uint32_t, uint32_t slot, uint32_t, void* formatSurface, void* targetSurface)
{
    if (!IsValidSlot(slot))
        return ErrBadSlot;
    const int32_t result = SignalOnHostSurfaces(formatSurface, targetSurface, StopCode, ShortHold);
    SlotInitialized[slot] = 0;
    SlotCodeShown[slot] = 0;
    return result;
}

int32_t K2V_DDPreQueue(uint32_t, uint32_t, uint32_t, void*, void*, uint32_t, uint32_t,
                       uint32_t* queueValue)
{
    if (queueValue != nullptr)
        *queueValue = 0;
    return ResultOk;
}

int32_t K2V_DDPreStart(uint32_t, uint32_t, uint32_t, void*, void*) { return ResultOk; }
int32_t K2V_DDPostQueue(uint32_t, uint32_t, uint32_t, void*, void*) { return ResultOk; }
int32_t K2V_DDPreDisplay(uint32_t, uint32_t, uint32_t, void*, void*) { return ResultOk; }
int32_t K2V_DDPreDisplayRect(uint32_t, uint32_t, uint32_t, void*, void*) { return ResultOk; }
int32_t K2V_DDPostPause(uint32_t, uint32_t, uint32_t, void*, void*) { return ResultOk; }
int32_t K2V_DDConfigure(uint32_t, uint32_t, uint32_t, void*, void*) { return ResultOk; }
