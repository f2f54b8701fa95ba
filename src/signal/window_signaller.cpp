#include "signal/window_signaller.h"

#include "platform/platform.h"
#include "signal/fill_code_line.h"
#include "signal/interlace_window.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"

namespace {

enum : int32_t {
    ShowCommand = 5,   // SW_SHOW
    BitsPixel = 12,    // BITSPIXEL
};

// The code, then as many black rows beneath it; a refusal ends the rows.
int32_t PaintWindowRows(DcHandle dc, const uint32_t* code, uint32_t lineCount, uint32_t width, uint32_t depth)
{
    int32_t result = PaintCodeLines(dc, code, lineCount, width, depth);
    for (uint32_t row = lineCount; row < 2 * lineCount && result == ResultOk; ++row)
        result = FillCodeLine(dc, RowRect(row, width), 0, depth);
    return result;
}

// Blacks the whole window out before it goes, at every depth: the equipment
// sees the code end before whatever lies beneath shows again.
void FillWindowBlack(DcHandle dc, uint32_t width, uint32_t height)
{
    const BrushDesc black = {BrushSolid, 0, 0};
    BrushHandle brush = PlatformCreateBrushIndirect(&black);
    const CodeRect all = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    PlatformFillRect(dc, &all, brush);
    PlatformDeleteObject(brush);
}

}  // namespace

int32_t SignalInWindow(uint32_t slot, const uint32_t* code, uint32_t lineCount, uint32_t holdMs)
{
    if (slot != 0)
        return ErrTargetUnavailable;

    // The popup is measured, made and painted in physical pixels whatever
    // the host declared about DPI: a popup the system scaled would carry no
    // code, only its rows stretched and blended.
    const DpiContext hostContext = PlatformEnterPerMonitorDpiContext();
    const uint32_t height = 2 * lineCount;
    // Without a window (no class, no window made) the device context is the
    // whole screen's, and the rows go straight onto it in the same place.
    WindowHandle window = CreateInterlaceWindow(PlatformGetModuleHandle(nullptr), ShowCommand,
                                                static_cast<int32_t>(height));
    DcHandle dc = PlatformGetDC(window);
    const uint32_t depth = static_cast<uint32_t>(PlatformGetDeviceCaps(dc, BitsPixel));
    const uint32_t width = static_cast<uint32_t>(PlatformGetSystemMetrics(MetricScreenWidth));

    const int32_t result = PaintWindowRows(dc, code, lineCount, width, depth);
    PlatformHold(holdMs);
    FillWindowBlack(dc, width, height);

    PlatformReleaseDC(window, dc);
    PlatformSendMessage(window, MessageClose, 0, 0);
    PlatformRestoreDpiContext(hostContext);
    return result;
}
