/*
 * Wraps pairs of Win32 calls that hand out and take back handles or blocks, and keeps a running
 * count of those still live. Each wrapper passes its arguments and result through unchanged and
 * moves a counter only when the real call succeeded. The define has to come before the include:
 * without it the header would rename the calls in here, and each wrapper would call itself.
 */
#define K2V_HANDLE_COUNTS_ONLY
#include "handle_counts.h"

LiveHandleCounts LiveHandles;

namespace {

template <typename Handle>
Handle Counted(Handle handle, LONG* live)
{
    // A null handle was never handed out, so it is not counted. handedOut only rises, which tells
    // a balanced run from one that made no calls. The interlocked steps keep the counts right
    // across threads.
    if (handle != nullptr) {
        InterlockedIncrement(live);
        InterlockedIncrement(&LiveHandles.handedOut);
    }
    return handle;
}

}  // namespace

HBRUSH WINAPI CountedCreateBrushIndirect(const LOGBRUSH* brush)
{
    return Counted(CreateBrushIndirect(brush), &LiveHandles.brushes);
}

BOOL WINAPI CountedDeleteObject(HGDIOBJ object)
{
    const BOOL deleted = DeleteObject(object);
    if (deleted)
        InterlockedDecrement(&LiveHandles.brushes);
    return deleted;
}

HDC WINAPI CountedGetDC(HWND window)
{
    return Counted(GetDC(window), &LiveHandles.windowDcs);
}

int WINAPI CountedReleaseDC(HWND window, HDC dc)
{
    const int released = ReleaseDC(window, dc);
    if (released)
        InterlockedDecrement(&LiveHandles.windowDcs);
    return released;
}

HDC WINAPI CountedBeginPaint(HWND window, PAINTSTRUCT* paint)
{
    return Counted(BeginPaint(window, paint), &LiveHandles.windowDcs);
}

BOOL WINAPI CountedEndPaint(HWND window, const PAINTSTRUCT* paint)
{
    const BOOL ended = EndPaint(window, paint);
    // BeginPaint's null device context was not counted, so its EndPaint must not be either.
    if (ended && paint->hdc != nullptr)
        InterlockedDecrement(&LiveHandles.windowDcs);
    return ended;
}

HWND WINAPI CountedCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                                   int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return Counted(CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu, instance,
                                   param),
                   &LiveHandles.windows);
}

BOOL WINAPI CountedDestroyWindow(HWND window)
{
    const BOOL destroyed = DestroyWindow(window);
    if (destroyed)
        InterlockedDecrement(&LiveHandles.windows);
    return destroyed;
}

HGLOBAL WINAPI CountedGlobalAlloc(UINT flags, SIZE_T bytes)
{
    return Counted(GlobalAlloc(flags, bytes), &LiveHandles.blocks);
}

HGLOBAL WINAPI CountedGlobalFree(HGLOBAL block)
{
    const HGLOBAL failed = GlobalFree(block);
    // GlobalFree returns null on success and the block itself on failure, the reverse of the other
    // calls' results.
    if (failed == nullptr)
        InterlockedDecrement(&LiveHandles.blocks);
    return failed;
}
