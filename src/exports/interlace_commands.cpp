#include "exports/exports.h"
#include "signal/mode_codes.h"
#include "signal/window_signaller.h"

// The interlace commands stand apart from the slot table: each sends its code
// through the popup window, whatever the lifecycle hooks have done.

int32_t K2V_DDInterlaceStart(uint32_t, uint32_t slot)
{
    return SignalInWindow(slot, InterlaceCode, CodeLineCount, LongHold);
}

int32_t K2V_DDInterlaceStop(uint32_t, uint32_t slot)
{
    return SignalInWindow(slot, StopCode, CodeLineCount, LongHold);
}

// The equipment has no code of its own for a reversed interlace, so the
// host's direction argument changes nothing on the screen: this sends what
// K2V_DDInterlaceStart sends.
int32_t K2V_DDInterlaceReversed(uint32_t, uint32_t slot, uint32_t)
{
    return SignalInWindow(slot, InterlaceCode, CodeLineCount, LongHold);
}
