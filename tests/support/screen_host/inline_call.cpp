/*
 * Looks a call's name up in a fixed table of colours, hold time and kind of display, then shows
 * those rows through the surface or the window signal.
 */
#include "inline_call.h"

#include <string.h>

#include <vector>

#include "inline_signals.h"
#include "plugin_library.h"

namespace {

// What each painting call shows, where and for how long.
struct InlineCall {
    const char* name;
    bool inWindow;
    // Held by address, so the table does not depend on the vectors being built before it; their
    // contents are read only when CallInline runs.
    const std::vector<COLORREF>* rows;
    uint32_t holdMs;
};

const InlineCall InlineCalls[] = {
    {"K2V_DDPostStart", false, &StartRows, 1500},
    {"K2V_DDPostDisplay", false, &StartRows, 1500},
    {"K2V_DDPrePause", false, &StopRows, 500},
    {"K2V_DDPreDeinitialize", false, &StopRows, 500},
    {"K2V_DDInterlaceStart", true, &InterlaceRows, 1500},
    {"K2V_DDInterlaceStop", true, &StopRows, 1500},
    {"K2V_DDInterlaceReversed", true, &InterlaceRows, 1500},
};

// Stays false after a failed registration, so the next window call tries again; once true, the
// class is not registered twice.
bool InlineClassRegistered = false;

}  // namespace

int32_t CallInline(const char* name, IDirectDrawSurface* primary)
{
    for (const InlineCall& call : InlineCalls) {
        if (strcmp(name, call.name) != 0)
            continue;
        const COLORREF* colors = call.rows->data();
        const uint32_t lines = uint32_t(call.rows->size());
        if (!call.inWindow)
            return primary != nullptr && InlineSurfaceSignal(primary, primary, colors, lines, call.holdMs) ? 0 : 1;
        if (!InlineClassRegistered)
            InlineClassRegistered = RegisterInlineWindowClass();
        return InlineClassRegistered && InlineWindowSignal(colors, lines, call.holdMs) ? 0 : 1;
    }
    return -1;
}
