#pragma once
// The one seam between the signallers and the system. Each function is a thin
// wrapper over one Win32 or DirectDraw call; the Windows build links the real
// ones (win32/), the native test build links a recording fake.
#include <stddef.h>
#include <stdint.h>

// Opaque to everything above this layer: a host's IDirectDrawSurface, an HDC,
// an HBRUSH, an HWND, an HINSTANCE, an HCURSOR, a thread's DPI context.
struct HostSurface;
typedef struct PlatformDc* DcHandle;
typedef struct PlatformBrush* BrushHandle;
typedef struct PlatformWindow* WindowHandle;
typedef struct PlatformModule* ModuleHandle;
typedef struct PlatformCursor* CursorHandle;
typedef struct PlatformDpiContext* DpiContext;  // DPI_AWARENESS_CONTEXT

typedef intptr_t MessageResult;  // LRESULT
typedef uintptr_t MessageWParam;
typedef intptr_t MessageLParam;

#if defined(_WIN32)
#define PLATFORM_CALLBACK __stdcall
#else
#define PLATFORM_CALLBACK
#endif
typedef MessageResult(PLATFORM_CALLBACK* WindowProcedure)(WindowHandle window, uint32_t message,
                                                          MessageWParam wParam, MessageLParam lParam);

typedef uint32_t ColorRef;  // COLORREF layout: red | green << 8 | blue << 16
typedef int32_t PlatformStatus;  // HRESULT of a surface method
enum : PlatformStatus { PlatformOk = 0 };  // DD_OK

struct CodeRect {  // RECT layout; right and bottom are not filled
    int32_t left, top, right, bottom;
};

struct BrushDesc {  // LOGBRUSH layout
    uint32_t style;
    ColorRef color;
    uintptr_t hatch;
};
enum : uint32_t { BrushSolid = 0 };  // BS_SOLID

// Window values that both the popup and its signaller hand to the system.
enum : int32_t { MetricScreenWidth = 0 };   // SM_CXSCREEN
enum : uint32_t { MessageClose = 0x0010 };  // WM_CLOSE

// What the surface signaller reads of a DDSURFACEDESC.
struct SurfaceDesc {
    uint32_t width;
    uint32_t height;
    int32_t pitch;
};

struct WindowClass {  // WNDCLASSA, field for field
    uint32_t style;
    WindowProcedure windowProcedure;
    int32_t classExtra;
    int32_t windowExtra;
    ModuleHandle instance;
    void* icon;
    CursorHandle cursor;
    BrushHandle background;
    const char* menuName;
    const char* className;
};

struct PaintRecord {  // room for a PAINTSTRUCT, which only the system reads
    alignas(8) uint8_t bytes[72];
};

// IDirectDrawSurface methods, on the 108-byte DDSURFACEDESC interface.
PlatformStatus SurfaceGetDesc(HostSurface* surface, SurfaceDesc* desc);
PlatformStatus SurfaceGetBitCount(HostSurface* surface, uint32_t* bitsPerPixel);
// Locks the whole surface with DDLOCK_WAIT alone; *address receives lpSurface.
PlatformStatus SurfaceLock(HostSurface* surface, uint8_t** address);
PlatformStatus SurfaceUnlock(HostSurface* surface, uint8_t* address);
PlatformStatus SurfaceGetDC(HostSurface* surface, DcHandle* dc);
PlatformStatus SurfaceReleaseDC(HostSurface* surface, DcHandle dc);

// GlobalAlloc(GMEM_ZEROINIT, bytes) and GlobalFree.
void* PlatformAllocZeroed(size_t bytes);
void PlatformFree(void* block);

// Blocks the calling thread for the hold while the code is up. Where the
// window system shows a thread's drawing only while that thread waits for
// messages, the hold is such a wait, so the code reaches the screen; it
// dispatches, removes and reorders none of the caller's messages. Elsewhere
// it is a plain sleep.
void PlatformHold(uint32_t milliseconds);

// GDI.
BrushHandle PlatformCreateBrushIndirect(const BrushDesc* desc);
int32_t PlatformFillRect(DcHandle dc, const CodeRect* rect, BrushHandle brush);
int32_t PlatformDeleteObject(BrushHandle brush);
int32_t PlatformGetDeviceCaps(DcHandle dc, int32_t index);
BrushHandle PlatformGetStockObject(int32_t object);

// Modules, window classes and windows.
ModuleHandle PlatformGetModuleHandle(const char* name);
uint32_t PlatformGetLastError();
CursorHandle PlatformLoadCursor(ModuleHandle module, uint32_t cursorId);
uint16_t PlatformRegisterClass(const WindowClass* windowClass);
int32_t PlatformUnregisterClass(const char* className, ModuleHandle module);
WindowHandle PlatformCreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                                    int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent,
                                    void* menu, ModuleHandle instance, void* param);
int32_t PlatformShowWindow(WindowHandle window, int32_t showCommand);
int32_t PlatformUpdateWindow(WindowHandle window);
int32_t PlatformDestroyWindow(WindowHandle window);
MessageResult PlatformSendMessage(WindowHandle window, uint32_t message, MessageWParam wParam, MessageLParam lParam);
MessageResult PlatformDefWindowProc(WindowHandle window, uint32_t message, MessageWParam wParam,
                                    MessageLParam lParam);
DcHandle PlatformBeginPaint(WindowHandle window, PaintRecord* paint);
int32_t PlatformEndPaint(WindowHandle window, const PaintRecord* paint);
// A window's device context; with no window, the whole screen's.
DcHandle PlatformGetDC(WindowHandle window);
int32_t PlatformReleaseDC(WindowHandle window, DcHandle dc);
int32_t PlatformGetSystemMetrics(int32_t index);

// The calling thread's DPI awareness. A window the system scales for DPI
// stretches what is drawn in it and blends the rows where one colour meets
// the next. In a per-monitor-aware context the screen's metrics are physical
// pixels and the windows the thread makes are not scaled. Entering tries
// per-monitor aware v2, then per-monitor aware, then system aware, the first
// the system accepts, and returns the thread's previous context; it returns
// nothing (nullptr) where the system has no context per thread or refuses
// all three, and the thread then runs as it did. Restoring puts a previous
// context back, and with nothing does nothing.
DpiContext PlatformEnterPerMonitorDpiContext();
void PlatformRestoreDpiContext(DpiContext previous);
