/*
 * Registers a window class and makes a popup of the screen's size from it.
 */
#include "host_window.h"

HWND CreateFullScreenWindow(const char* className, const char* title, WNDPROC windowProc)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className;
    // Fails when the name is already registered; the window then keeps the first call's
    // windowProc.
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, className, title, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, windowClass.hInstance, nullptr);
}
