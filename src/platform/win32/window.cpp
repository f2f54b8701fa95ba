/*
 * Carries the window calls over to the ANSI functions of user32, converting handles and records on
 * the way and passing results back unchanged. A caller registers a class, creates a window of it,
 * shows and paints it, and closes it by message. Painting comes in pairs: what BeginPaint or GetDC
 * hands out goes back through EndPaint or ReleaseDC with the same window.
 */
#include <windows.h>

#include "platform/platform.h"

// BeginPaint writes a full PAINTSTRUCT into the record's bytes, so a smaller record would be
// overrun.
static_assert(sizeof(PAINTSTRUCT) <= sizeof(PaintRecord), "PaintRecord holds a PAINTSTRUCT");
static_assert(sizeof(MessageResult) == sizeof(LRESULT), "window procedures return an LRESULT");

namespace {

HWND AsWindow(WindowHandle window)
{
    return reinterpret_cast<HWND>(window);
}

HINSTANCE AsInstance(ModuleHandle module)
{
    return reinterpret_cast<HINSTANCE>(module);
}

}  // namespace

ModuleHandle PlatformGetModuleHandle(const char* name)
{
    // A null name gives the module of the process's executable, not of the library that calls.
    return reinterpret_cast<ModuleHandle>(GetModuleHandleA(name));
}

uint32_t PlatformGetLastError()
{
    // Has to be read straight after the call that failed, as RegisterInterlaceClass does, because
    // later system calls may overwrite the value.
    return GetLastError();
}

CursorHandle PlatformLoadCursor(ModuleHandle module, uint32_t cursorId)
{
    // The id travels in the low word of the name pointer. With a null module the system's own
    // cursors are searched, which is how the popup gets its arrow.
    return reinterpret_cast<CursorHandle>(LoadCursorA(AsInstance(module), MAKEINTRESOURCEA(cursorId)));
}

uint16_t PlatformRegisterClass(const WindowClass* windowClass)
{
    WNDCLASSA record = {};
    record.style = windowClass->style;
    // The cast hides any mismatch from the compiler, so the procedure must keep the signature and
    // calling convention of a WNDPROC.
    record.lpfnWndProc = reinterpret_cast<WNDPROC>(windowClass->windowProcedure);
    record.cbClsExtra = windowClass->classExtra;
    record.cbWndExtra = windowClass->windowExtra;
    record.hInstance = AsInstance(windowClass->instance);
    record.hIcon = static_cast<HICON>(windowClass->icon);
    record.hCursor = reinterpret_cast<HCURSOR>(windowClass->cursor);
    record.hbrBackground = reinterpret_cast<HBRUSH>(windowClass->background);
    record.lpszMenuName = windowClass->menuName;
    record.lpszClassName = windowClass->className;
    return RegisterClassA(&record);
}

int32_t PlatformUnregisterClass(const char* className, ModuleHandle module)
{
    return UnregisterClassA(className, AsInstance(module));
}

WindowHandle PlatformCreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                                    int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent,
                                    void* menu, ModuleHandle instance, void* param)
{
    return reinterpret_cast<WindowHandle>(CreateWindowExA(exStyle, className, title, style, x, y, width, height,
                                                          AsWindow(parent), static_cast<HMENU>(menu),
                                                          AsInstance(instance), param));
}

int32_t PlatformShowWindow(WindowHandle window, int32_t showCommand)
{
    // The answer is whether the window was visible before, not whether the call succeeded.
    return ShowWindow(AsWindow(window), showCommand);
}

int32_t PlatformUpdateWindow(WindowHandle window)
{
    // Sends WM_PAINT directly to the window procedure, past the message queue, if any area needs
    // painting; no message loop is needed for it.
    return UpdateWindow(AsWindow(window));
}

int32_t PlatformDestroyWindow(WindowHandle window)
{
    return DestroyWindow(AsWindow(window));
}

MessageResult PlatformSendMessage(WindowHandle window, uint32_t message, MessageWParam wParam, MessageLParam lParam)
{
    // Returns only once the window procedure has handled the message, so after MessageClose the
    // popup is already destroyed.
    return SendMessageA(AsWindow(window), message, wParam, lParam);
}

MessageResult PlatformDefWindowProc(WindowHandle window, uint32_t message, MessageWParam wParam,
                                    MessageLParam lParam)
{
    return DefWindowProcA(AsWindow(window), message, wParam, lParam);
}

DcHandle PlatformBeginPaint(WindowHandle window, PaintRecord* paint)
{
    return reinterpret_cast<DcHandle>(BeginPaint(AsWindow(window), reinterpret_cast<PAINTSTRUCT*>(paint->bytes)));
}

int32_t PlatformEndPaint(WindowHandle window, const PaintRecord* paint)
{
    return EndPaint(AsWindow(window), reinterpret_cast<const PAINTSTRUCT*>(paint->bytes));
}

DcHandle PlatformGetDC(WindowHandle window)
{
    return reinterpret_cast<DcHandle>(GetDC(AsWindow(window)));
}

int32_t PlatformReleaseDC(WindowHandle window, DcHandle dc)
{
    return ReleaseDC(AsWindow(window), reinterpret_cast<HDC>(dc));
}

int32_t PlatformGetSystemMetrics(int32_t index)
{
    return GetSystemMetrics(index);
}
