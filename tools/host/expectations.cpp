/*
 * Predicts what a call to an export should do and compares that with what was observed. ExpectCall
 * chooses the rule by the export's kind; the lifecycle rules also read and update the SlotModel,
 * so calls must be passed in the order they are made, each once. Judge then gathers every mismatch
 * into one text, which is empty when the call behaved as expected.
 */
#include "expectations.h"

#include <stdio.h>

#include "K2VXJQ_DD.h"
#include "host_exports.h"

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
            // Setting both fields to the error leaves no other result acceptable.
            nothing.result = nothing.alsoAccepted = ErrBadSlot;
            return nothing;
        }
        slots->initialized[slot] = true;
        return nothing;
    }
    const bool paintingHook = id == PostStart || id == PostDisplay || id == PrePause || id == PreDeinitialize;
    if (!paintingHook)
        return nothing;
    // Has to come before the switch, which indexes the slot arrays.
    if (slot >= SlotCount)
        return OutsideTheTable();
    switch (id) {
    case PostStart:
        return slots->initialized[slot] ? Paints(SeenStartCode, LongHoldMs) : nothing;
    case PostDisplay:
        // Only the first PostDisplay paints; later ones expect nothing until PreDeinitialize
        // clears the flag. Unlike PostStart, this does not ask whether the slot was initialized.
        if (slots->codeShown[slot])
            return nothing;
        slots->codeShown[slot] = true;
        return Paints(SeenStartCode, LongHoldMs);
    case PrePause:
        return slots->initialized[slot] ? Paints(SeenStopCode, ShortHoldMs) : nothing;
    default:  // PreDeinitialize
        // After this, PostStart and PrePause expect no code until the slot is initialized again,
        // while the next PostDisplay expects one. The stop code is expected even for a slot that
        // was never initialized.
        slots->initialized[slot] = slots->codeShown[slot] = false;
        return Paints(SeenStopCode, ShortHoldMs);
    }
}

Expectation ExpectInterlace(int id, uint32_t slot)
{
    // Interlace commands work on slot 0 alone; any other slot must be refused with this one error.
    if (slot != 0) {
        Expectation refused;
        refused.place = InWindow;
        refused.result = refused.alsoAccepted = ErrTargetUnavailable;
        return refused;
    }
    return Paints(id == InterlaceStop ? SeenStopCode : SeenInterlaceCode, LongHoldMs, InWindow);
}

std::string Described(const Decoded& seen)
{
    if (seen.code == SeenUnknown)
        return "an unknown code (" + seen.colours + ")";
    return SeenCodeName(seen.code);
}

void Add(std::string* reasons, const std::string& reason)
{
    *reasons += (reasons->empty() ? "" : "; ") + reason;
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

std::string Judge(const Expectation& expected, const Observation& seen)
{
    std::string reasons;
    // Either accepted value passes, though the message names only the main one.
    if (seen.result != expected.result && seen.result != expected.alsoAccepted)
        Add(&reasons, "returned " + ResultName(seen.result) + ", expected " + ResultName(expected.result));
    // The hold is judged only when the right code was seen, since the time of a wrong one would
    // say nothing.
    if (seen.seen.code != expected.code) {
        Add(&reasons, "showed " + Described(seen.seen) + ", expected " + SeenCodeName(expected.code));
    } else if (expected.code != SeenNothing) {
        const double hold = expected.holdMs;
        char text[96];
        snprintf(text, sizeof(text), "held the code %.0f ms, expected %u ms", seen.holdMs, expected.holdMs);
        // The hold may miss its target by different amounts below and above.
        if (seen.holdMs < hold - HoldShortBy || seen.holdMs > hold + HoldLongBy)
            Add(&reasons, text);
        snprintf(text, sizeof(text), "returned after %.0f ms, before its %u ms hold", seen.callMs, expected.holdMs);
        // Allows 1 ms for timing: with a 500 ms hold, a call of 499 ms passes and one of 498 ms is
        // reported.
        if (seen.callMs < hold - 1)
            Add(&reasons, text);
    }
    if (!seen.restored)
        Add(&reasons, expected.place == InWindow ? "popup window still open" : "band not restored");
    if (expected.clearsQueueValue && !seen.queueValueCleared)
        Add(&reasons, "queue value not cleared");
    return reasons;
}

std::string ResultName(int32_t result)
{
    switch (result) {
    case ResultOk: return "ResultOk";
    case ErrBadSlot: return "ErrBadSlot";
    case ErrTargetUnavailable: return "ErrTargetUnavailable";
    case ErrFourBitDepth: return "ErrFourBitDepth";
    default: {
        char hex[16];
        // The cast shows a negative result as its 32-bit pattern: -1 becomes 0xFFFFFFFF, which
        // fits the buffer.
        snprintf(hex, sizeof(hex), "0x%X", static_cast<unsigned>(result));
        return hex;
    }
    }
}
