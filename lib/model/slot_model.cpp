/*
 * Works out what a call should paint and return, and moves the slot flags on as it does.
 * ExpectCall picks the rule by the export's argument layout; lifecycle hooks read and change the
 * SlotModel, while queue and interlace calls leave it alone. Since each answer depends on the
 * flags left by earlier calls, calls must be passed in the order they were made.
 */
#include "model/slot_model.h"

#include "K2VXJQ_DD.h"
#include "model/host_exports.h"

namespace {

enum : uint32_t { LongHoldMs = 1500, ShortHoldMs = 500 };

Expectation Paints(SeenCode code, uint32_t holdMs, Place place = OnSurface)
{
    Expectation expected;
    expected.code = code;
    expected.holdMs = holdMs;
    expected.place = place;
    return expected;
}

// A painting hook given a slot outside the table paints nothing; refusing
// it and ignoring it both fit.
Expectation OutsideTheTable()
{
    Expectation expected;
    expected.alsoAccepted = ErrBadSlot;
    return expected;
}

Expectation ExpectLifecycle(int id, uint32_t slot, SlotModel* slots)
{
    Expectation nothing;
    if (id == PostInitialize || id == PostInitializeEx) {
        if (slot >= SlotCount) {
            // Both fields are set, so that the default 0 in alsoAccepted does not let success
            // pass.
            nothing.result = nothing.alsoAccepted = ErrBadSlot;
            return nothing;
        }
        slots->initialized[slot] = true;
        return nothing;
    }
    if (!IsPaintingHook(id))
        return nothing;
    if (slot >= SlotCount)
        return OutsideTheTable();
    switch (id) {
    case PostStart:
        return slots->initialized[slot] ? Paints(SeenStartCode, LongHoldMs) : nothing;
    case PostDisplay:
        // The flag outlasts a pause and a restart: after a first display, further ones on the slot
        // are due nothing until PreDeinitialize clears it.
        if (slots->codeShown[slot])
            return nothing;
        slots->codeShown[slot] = true;
        return Paints(SeenStartCode, LongHoldMs);
    case PrePause:
        return slots->initialized[slot] ? Paints(SeenStopCode, ShortHoldMs) : nothing;
    default:  // PreDeinitialize
        // Both flags fall together, so the next display on this slot is due the start code again.
        slots->initialized[slot] = slots->codeShown[slot] = false;
        return Paints(SeenStopCode, ShortHoldMs);
    }
}

Expectation ExpectInterlace(int id, uint32_t slot)
{
    if (slot != 0) {
        Expectation refused;
        refused.place = InWindow;
        refused.result = refused.alsoAccepted = ErrTargetUnavailable;
        return refused;
    }
    // InterlaceStart and InterlaceReversed are due the same code; the reversed command's third
    // argument plays no part.
    return Paints(id == InterlaceStop ? SeenStopCode : SeenInterlaceCode, LongHoldMs, InWindow);
}

}  // namespace

Expectation ExpectCall(const ScenarioCall& call, SlotModel* slots)
{
    switch (HostExports[call.exportId].kind) {
    case QueueHook: {
        Expectation queue;
        queue.clearsQueueValue = true;
        return queue;
    }
    case InterlaceCommand:
    case ReversedCommand:
        return ExpectInterlace(call.exportId, call.slot);
    default:
        return ExpectLifecycle(call.exportId, call.slot, slots);
    }
}
