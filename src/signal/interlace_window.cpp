#include "signal/interlace_window.h"

uint16_t ClassAtom;
const char InterlaceWindowTitle[] = "K2VInterlaceWindow";

namespace {

enum : uint32_t {
    ClassDoubleClicks = 0x0008,     // CS_DBLCLKS
    ArrowCursor = 32512,            // IDC_ARROW
    ExTopmost = 0x00000008,         // WS_EX_TOPMOST
    PopupStyle = 0x80000000,        // WS_POPUP alone: no border, caption or menu, created hidden
    ClassAlreadyExists = 1410,      // ERROR_CLASS_ALREADY_EXISTS
    MessagePaint = 0x000F,          // WM_PAINT
};
enum : int32_t {
    WhiteBrush = 0,    // WHITE_BRUSH
};

bool RegisterInterlaceClass(ModuleHandle moduleHandle)
{
    const WindowClass record = {ClassDoubleClicks,
                                InterlaceWndProc,
                                0,
                                0,
                                moduleHandle,
                                nullptr,
                                PlatformLoadCursor(nullptr, ArrowCursor),
                                PlatformGetStockObject(WhiteBrush),
                                nullptr,
                                InterlaceClassName};
    ClassAtom = PlatformRegisterClass(&record);
    if (ClassAtom == 0 && PlatformGetLastError() == ClassAlreadyExists) {
        // An earlier copy of this library in the process registered the class
        // and was unloaded; its window procedure went with it. No window of
        // the class is alive, since each one dies within its own signal.
        PlatformUnregisterClass(InterlaceClassName, moduleHandle);
        ClassAtom = PlatformRegisterClass(&record);
    }
    return ClassAtom != 0;
}

}  // namespace

WindowHandle CreateInterlaceWindow(ModuleHandle moduleHandle, int32_t showCommand, int32_t height)
{
    if (ClassAtom == 0 && !RegisterInterlaceClass(moduleHandle))
        return nullptr;
    WindowHandle window = PlatformCreateWindowEx(ExTopmost, InterlaceClassName, InterlaceWindowTitle, PopupStyle, 0,
                                                 0, PlatformGetSystemMetrics(MetricScreenWidth), height, nullptr, nullptr,
                                                 moduleHandle, nullptr);
    if (window != nullptr) {
        PlatformShowWindow(window, showCommand);
        PlatformUpdateWindow(window);
    }
    return window;
}

MessageResult PLATFORM_CALLBACK InterlaceWndProc(WindowHandle window, uint32_t message, MessageWParam wParam,
                                                 MessageLParam lParam)
{
    switch (message) {
    case MessagePaint: {
        PaintRecord paint;
        PlatformBeginPaint(window, &paint);
        PlatformEndPaint(window, &paint);
        return 0;
    }
    case MessageClose:
        PlatformDestroyWindow(window);
        return 0;
    default:
        return PlatformDefWindowProc(window, message, wParam, lParam);
    }
}
