/*
 * Shows rows of colour for a set time, in one of two ways. InlineSurfaceSignal paints over the top
 * band of a DirectDraw surface and puts back the pixels it saved first; InlineWindowSignal paints
 * on a topmost popup of its own and closes it. Both draw through FillRow and wait in Hold.
 * RegisterInlineWindowClass has to come before InlineWindowSignal, which makes its window from
 * that class.
 */
#include "inline_signals.h"

#include <string.h>

#include "support/win32/scoped_objects.h"

namespace {

const char InlineClassName[] = "K2VBenchInlineClass";

void FillRow(HDC dc, LONG top, LONG bottom, LONG width, COLORREF color)
{
    const LOGBRUSH description = {BS_SOLID, color, 0};
    const ScopedGdiObject brush(CreateBrushIndirect(&description));
    // FillRect leaves out the right and bottom edges, so top 3 with bottom 4 paints row 3 alone.
    const RECT rect = {0, top, width, bottom};
    FillRect(dc, &rect, static_cast<HBRUSH>(brush.object));
}

LRESULT CALLBACK InlineWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The pair draws no content but marks the window as painted; without it WM_PAINT would
        // keep coming.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LONGLONG ElapsedMilliseconds(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Rounds down, so Hold never stops short: if a 100 ms wait ends after 3.9 ms, this gives 3 and
    // 97 more are asked for.
    return (now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart;
}

// The hold as the plug-in makes it under Wine, where every benchmark runs: a
// wait for no object and no input, during which the window system delivers
// what the thread has drawn, made again for the rest of the time when it ends
// early: Wine 10's now and then returns WAIT_OBJECT_0 within 3 ms, with
// nothing in the queue.
void Hold(uint32_t milliseconds)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    for (LONGLONG elapsed = 0; elapsed < milliseconds; elapsed = ElapsedMilliseconds(start))
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds - elapsed), 0);
}

}  // namespace

bool InlineSurfaceSignal(IDirectDrawSurface* format, IDirectDrawSurface* target, const COLORREF* colors,
                         uint32_t lineCount, uint32_t holdMs)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    target->GetSurfaceDesc(&desc);
    DDPIXELFORMAT pixelFormat = {};
    pixelFormat.dwSize = sizeof(pixelFormat);
    format->GetPixelFormat(&pixelFormat);
    const LONG width = LONG(desc.dwWidth);
    // Whole rows with their padding: 4 lines at a pitch of 2560 take 10240 bytes.
    const size_t bandBytes = size_t(lineCount) * size_t(desc.lPitch);

    DDSURFACEDESC lock = {};
    lock.dwSize = sizeof(lock);
    if (target->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr) != DD_OK)
        return false;
    void* saved = reinterpret_cast<void*>(GlobalAlloc(GMEM_ZEROINIT, bandBytes));
    memcpy(saved, lock.lpSurface, bandBytes);
    // The lock has to end before GetDC, which fails on a locked surface; for the same reason each
    // device context is released before the next Lock.
    target->Unlock(lock.lpSurface);

    HDC dc = nullptr;
    target->GetDC(&dc);
    for (uint32_t line = 0; line < lineCount; ++line)
        FillRow(dc, LONG(line), LONG(line + 1), width, colors[line]);
    target->ReleaseDC(dc);

    Hold(holdMs);

    target->GetDC(&dc);
    FillRow(dc, 0, LONG(lineCount), width, colors[0]);
    target->ReleaseDC(dc);

    lock = {};
    lock.dwSize = sizeof(lock);
    if (target->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr) != DD_OK) {
        GlobalFree(reinterpret_cast<HGLOBAL>(saved));
        return false;
    }
    memcpy(lock.lpSurface, saved, bandBytes);
    target->Unlock(lock.lpSurface);
    GlobalFree(reinterpret_cast<HGLOBAL>(saved));
    return true;
}

bool RegisterInlineWindowClass()
{
    WNDCLASSA record = {};
    record.style = CS_DBLCLKS;
    record.lpfnWndProc = InlineWndProc;
    record.hInstance = GetModuleHandleA(nullptr);
    record.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    record.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    record.lpszClassName = InlineClassName;
    return RegisterClassA(&record) != 0;
}

bool InlineWindowSignal(const COLORREF* colors, uint32_t lineCount, uint32_t holdMs)
{
    const LONG height = LONG(2 * lineCount);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, InlineClassName, "K2VBenchInlineWindow", WS_POPUP, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), height, nullptr, nullptr, instance, nullptr);
    if (window != nullptr) {
        ShowWindow(window, SW_SHOW);
        // Has WM_PAINT handled now, so that the class's white background is laid down before the
        // rows and not over them.
        UpdateWindow(window);
    }
    HDC dc = GetDC(window);
    // The answer goes unused; the call stands here because the floor repeats the signaller's own
    // calls.
    GetDeviceCaps(dc, BITSPIXEL);
    const LONG width = GetSystemMetrics(SM_CXSCREEN);
    // With 3 lines the height is 6: rows 0 to 2 take the colours, rows 3 to 5 are black.
    for (LONG row = 0; row < height; ++row)
        FillRow(dc, row, row + 1, width, row < LONG(lineCount) ? colors[row] : 0);

    Hold(holdMs);

    FillRow(dc, 0, height, width, 0);
    ReleaseDC(window, dc);
    // Sent, not posted: InlineWndProc runs inside this call, so the window is destroyed before the
    // function returns.
    SendMessageA(window, WM_CLOSE, 0, 0);
    return window != nullptr;
}
