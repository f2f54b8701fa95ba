#include "host_window.h"

namespace {

const char WindowClassName[] = "K2VHostWindow";

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND CreateHostWindow(const RECT& place)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    // No background: every frame covers the window, and an erase after the
    // popup has gone would black out the band until the next call's frame.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszClassName = WindowClassName;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, WindowClassName, "k2vhost", WS_POPUP | WS_VISIBLE, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr)
        UpdateWindow(window);
    return window;
}
