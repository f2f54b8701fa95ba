// A deliberately faulty build of the plug-in, for k2vhost's own tests: it
// exports the sixteen names, but its painting hooks paint the code without
// saving the band first, hold it a fifth of the time and never put the band
// back; the start hook paints the stop code; K2V_DDPreQueue leaves the
// queue value alone and the interlace commands paint nothing at all.
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

#include "exports/exports.h"  // the signatures, from the public header

#define FAULTY_EXPORT extern "C" __declspec(dllexport)

namespace {

const COLORREF Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Yellow = RGB(255, 255, 0), Black = 0;
const COLORREF StartRows[10] = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Green, Green};
const COLORREF StopRows[10] = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Black, Black};

int32_t PaintAndLeave(void* target, const COLORREF* rows, DWORD holdMs)
{
    IDirectDrawSurface* surface = static_cast<IDirectDrawSurface*>(target);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    surface->GetSurfaceDesc(&desc);
    HDC dc = nullptr;
    if (surface->GetDC(&dc) != DD_OK)
        return ErrTargetUnavailable;
    for (int row = 0; row < 10; ++row) {
        HBRUSH brush = CreateSolidBrush(rows[row]);
        RECT line = {0, row, LONG(desc.dwWidth), row + 1};
        FillRect(dc, &line, brush);
        DeleteObject(brush);
    }
    surface->ReleaseDC(dc);
    Sleep(holdMs / 5);
    return 0;
}

}  // namespace

FAULTY_EXPORT int32_t K2V_DDPostStart(uint32_t, uint32_t, uint32_t, void*, void* target)
{
    return PaintAndLeave(target, StopRows, 1500);
}

FAULTY_EXPORT int32_t K2V_DDPostDisplay(uint32_t, uint32_t, uint32_t, void*, void* target)
{
    return PaintAndLeave(target, StartRows, 1500);
}

FAULTY_EXPORT int32_t K2V_DDPrePause(uint32_t, uint32_t, uint32_t, void*, void* target)
{
    return PaintAndLeave(target, StopRows, 500);
}

FAULTY_EXPORT int32_t K2V_DDPreDeinitialize(uint32_t, uint32_t, uint32_t, void*, void* target)
{
    return PaintAndLeave(target, StopRows, 500);
}

FAULTY_EXPORT int32_t K2V_DDPreQueue(uint32_t, uint32_t, uint32_t, void*, void*, uint32_t, uint32_t, uint32_t*)
{
    return 0;
}

#define DOES_NOTHING(name) \
    FAULTY_EXPORT int32_t name(uint32_t, uint32_t, uint32_t, void*, void*) { return 0; }
DOES_NOTHING(K2V_DDPostInitialize)
DOES_NOTHING(K2V_DDPostInitializeEx)
DOES_NOTHING(K2V_DDPreStart)
DOES_NOTHING(K2V_DDPostQueue)
DOES_NOTHING(K2V_DDPreDisplay)
DOES_NOTHING(K2V_DDPostPause)
DOES_NOTHING(K2V_DDConfigure)
DOES_NOTHING(K2V_DDPreDisplayRect)

FAULTY_EXPORT int32_t K2V_DDInterlaceStart(uint32_t, uint32_t) { return 0; }
FAULTY_EXPORT int32_t K2V_DDInterlaceStop(uint32_t, uint32_t) { return 0; }
FAULTY_EXPORT int32_t K2V_DDInterlaceReversed(uint32_t, uint32_t, uint32_t) { return 0; }
