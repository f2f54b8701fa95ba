/*
 * Predicts, without touching a surface or a window, what each export should answer and what it
 * should leave behind. Decide turns an export, a slot and the flags into either an immediate
 * result or a signal with its code and hold. The outcome of that signal then comes from
 * PredictSurfaceSignal or PredictWindowSignal. MoveFlags carries the flags on to the next call, so
 * it must run after Decide, which reads them as they were before the call. MayReturn is a looser
 * check that needs no arguments.
 */
#include "export_model.h"

#include "signal/mode_codes.h"
#include "signal/result_codes.h"

namespace {

// Indexed by the Export value, so the order must match the enum.
const char* const Names[ExportCount] = {
    "K2V_DDPostInitialize", "K2V_DDPreDeinitialize", "K2V_DDPreStart",       "K2V_DDPostStart",
    "K2V_DDPreQueue",       "K2V_DDPostQueue",       "K2V_DDPreDisplay",     "K2V_DDPostDisplay",
    "K2V_DDPrePause",       "K2V_DDPostPause",       "K2V_DDConfigure",      "K2V_DDInterlaceStart",
    "K2V_DDInterlaceStop",  "K2V_DDInterlaceReversed", "K2V_DDPreDisplayRect", "K2V_DDPostInitializeEx",
};

bool IsPaintingHook(Export e)
{
    return e == Export::PostStart || e == Export::PostDisplay || e == Export::PrePause ||
           e == Export::PreDeinitialize;
}

bool IsInitialize(Export e)
{
    return e == Export::PostInitialize || e == Export::PostInitializeEx;
}

}  // namespace

const char* ExportName(Export e)
{
    return Names[uint32_t(e)];
}

bool IsInterlaceCommand(Export e)
{
    return e == Export::InterlaceStart || e == Export::InterlaceStop || e == Export::InterlaceReversed;
}

bool MayReturn(Export e, int32_t result)
{
    if (result == ResultOk)
        return true;
    if (IsInitialize(e))
        return result == ErrBadSlot;
    if (IsPaintingHook(e))
        return result == ErrBadSlot || result == ErrTargetUnavailable || result == ErrFourBitDepth;
    // No ErrBadSlot here, since Decide lets these commands through with any slot number.
    if (IsInterlaceCommand(e))
        return result == ErrTargetUnavailable || result == ErrFourBitDepth;
    return false;
}

Decision Decide(Export e, uint32_t slot, const SlotModel& slots)
{
    Decision d;
    // Settled before the slot check: slot 7 still leads to a window signal, and
    // PredictWindowSignal then refuses it.
    if (IsInterlaceCommand(e)) {
        d.signal = Signal::InWindow;
        d.code = e == Export::InterlaceStop ? StopCode : InterlaceCode;
        d.holdMs = LongHold;
        return d;
    }
    if (IsInitialize(e) || IsPaintingHook(e)) {
        // Must come before the switch, whose cases index arrays of 4. Exports that skip this check
        // end in the default case, which reads no flag.
        if (slot >= 4) {
            d.result = ErrBadSlot;
            return d;
        }
    }
    switch (e) {
    case Export::PostStart:
        if (slots.initialized[slot] != 0)
            d = {Signal::OnSurface, 0, StartCode, LongHold};
        break;
    case Export::PostDisplay:
        // The code is sent on the first display only. MoveFlags then sets codeShown, so the next
        // PostDisplay does nothing until PreDeinitialize clears it. PostStart looks at the other
        // flag and can signal on each start.
        if (slots.codeShown[slot] == 0)
            d = {Signal::OnSurface, 0, StartCode, LongHold};
        break;
    case Export::PrePause:
        if (slots.initialized[slot] != 0)
            d = {Signal::OnSurface, 0, StopCode, ShortHold};
        break;
    case Export::PreDeinitialize:
        // Unlike PrePause, this sends the stop code even for a slot that was not initialized.
        d = {Signal::OnSurface, 0, StopCode, ShortHold};
        break;
    default:
        break;
    }
    return d;
}

// Slots outside 0 to 3 have no flags, so such a call changes nothing.
void MoveFlags(Export e, uint32_t slot, SlotModel* slots)
{
    if (slot >= 4)
        return;
    if (IsInitialize(e))
        slots->initialized[slot] = 1;
    if (e == Export::PostDisplay)
        slots->codeShown[slot] = 1;
    if (e == Export::PreDeinitialize)
        slots->initialized[slot] = slots->codeShown[slot] = 0;
}

Outcome PredictSurfaceSignal(const SurfacePlan& p)
{
    // A refusal comes before any painting, hence no hold and a band that is unchanged.
    const Outcome refused = {ErrTargetUnavailable, false, true};
    if (!p.formatPresent || !p.targetPresent || p.describeFails || p.formatFails)
        return refused;
    // The pitch is tested for being positive first, so the cast to unsigned keeps its value. The
    // product is taken in 64 bits and must fit in 32: with pitch 0x7FFFFFFF, 2 lines give
    // 0xFFFFFFFE and pass, 3 do not.
    if (p.pitch <= 0 || p.height < CodeLineCount || uint64_t(CodeLineCount) * uint32_t(p.pitch) > UINT32_MAX)
        return refused;
    if (p.saveLockFails || p.saveUnlockFails || p.codeDcFails)
        return refused;

    const bool fourBit = p.depth == 4;
    const int32_t painted = fourBit ? ErrFourBitDepth : ResultOk;
    // Without a copy nothing can go back: a painted band stays, and the
    // host is told so; at 4 bits nothing was painted.
    if (p.saveBufferFails)
        return {fourBit ? ErrFourBitDepth : ErrTargetUnavailable, true, fourBit};
    // A failed fill context outranks the 4-bit result, and the hold still takes place.
    int32_t result = p.fillDcFails ? ErrTargetUnavailable : painted;
    // Only a success is turned into an error; an earlier error is kept. At 4 bits the band is
    // intact even without the restore, as nothing was painted.
    if (p.restoreLockFails) {
        if (result == ResultOk)
            result = ErrTargetUnavailable;
        return {result, true, fourBit};
    }
    return {result, true, true};
}

Outcome PredictWindowSignal(uint32_t slot, uint32_t screenDepth)
{
    // Only slot 0 can signal in a window. The band counts as put back in both results, as no
    // surface is involved.
    if (slot != 0)
        return {ErrTargetUnavailable, false, true};
    return {screenDepth == 4 ? ErrFourBitDepth : ResultOk, true, true};
}
