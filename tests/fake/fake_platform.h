#pragma once
// A recording stand-in for the platform layer: every call is logged in order
// with its arguments, surfaces are simulated in memory, and any call can be
// made to fail on chosen occurrences.
#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

enum class Op {
    SurfaceGetDesc,
    SurfaceGetBitCount,
    SurfaceLock,
    SurfaceUnlock,
    SurfaceGetDC,
    SurfaceReleaseDC,
    AllocZeroed,
    Free,
    Sleep,
    CreateBrush,
    FillRect,
    DeleteObject,
    GetDeviceCaps,
    GetStockObject,
    GetModuleHandle,
    GetLastError,
    LoadCursor,
    RegisterClass,
    UnregisterClass,
    CreateWindow,
    ShowWindow,
    UpdateWindow,
    DestroyWindow,
    SendMessage,
    DefWindowProc,
    BeginPaint,
    EndPaint,
    GetDC,
    ReleaseDC,
    GetSystemMetrics,
    EnterDpiContext,
    RestoreDpiContext,
};

const char* OpName(Op op);

struct FakeSurface {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0;
    uint32_t bitsPerPixel = 32;
    std::vector<uint8_t> memory;  // what GDI draws into, and what the first lock returns
    // When not empty, every lock after the first returns this instead, as a
    // surface whose memory moved between two locks.
    std::vector<uint8_t> movedMemory;
    int lockCount = 0;
};

// The thread DPI contexts of the fake system. A thread starts unaware.
enum class FakeDpi : uint8_t { Unaware, SystemAware, PerMonitorAware, PerMonitorAwareV2 };

struct Call {
    Op op;
    const void* object = nullptr;      // the surface, device context, brush, block or window
    const uint8_t* address = nullptr;  // lock and unlock
    uint64_t value = 0;                // bytes, milliseconds, colour, message, index
    CodeRect rect = {};                // FillRect; CreateWindow: x, y, width, height
    bool failed = false;
    // FillRect: what the device context draws on (a FakeSurface, a
    // FakeWindow, or nullptr for the screen). GetDC: the context handed out.
    const void* owner = nullptr;
    FakeDpi threadDpi = FakeDpi::Unaware;  // the calling thread's DPI context when the call was made
    // EnterDpiContext: the handle of the previous context it returned, in
    // object, and the context entered, in value; failed when it entered none.
    // RestoreDpiContext: the handle it was given, in object.
};

// A window made through the fake, kept after it is destroyed so that tests
// can look at what it was.
struct FakeWindow {
    WindowProcedure procedure;
    uint32_t exStyle;
    uint32_t style;
    std::string className;
    std::string title;
    ModuleHandle instance;
    bool shown = false;
    bool paintPending = false;
    bool alive = true;
};

// Makes a surface of width x height pixels whose rows are pitch bytes apart,
// filled with a pattern that no fill produces.
FakeSurface MakeFakeSurface(uint32_t width, uint32_t height, int32_t pitch, uint32_t bitsPerPixel);
HostSurface* AsHost(FakeSurface* surface);

void FakeReset();
// Fails the given occurrence of an operation (1 = the first call of it).
void FakeFail(Op op, int occurrence = 1);
// Fails the nth call of an operation from now on (1 = the next one).
void FakeFailNext(Op op, int nth);
// Disarms every failure not yet reached, and gives the system back every
// thread DPI call and context it was made to lack or refuse.
void FakeFailNothing();
void FakeFailAlways(Op op);

const std::vector<Call>& FakeCalls();
int FakeCount(Op op);
std::vector<Op> FakeOps();

// The screen that window signals paint on.
void FakeSetScreen(uint32_t width, uint32_t bitsPerPixel);
// A class left registered by an earlier copy of the library, whose window
// procedure is gone: FakeStaleProcedureCalls() tells whether anything ran it.
void FakeRegisterStaleClass(const char* className);
int FakeStaleProcedureCalls();
// The class record of the last successful registration.
const WindowClass* FakeRegisteredClass(const char* className);
const std::vector<FakeWindow*>& FakeWindows();
ModuleHandle FakeExecutableModule();
CursorHandle FakeArrowCursor();
BrushHandle FakeWhiteBrush();

// The calling thread's DPI context, and the system's thread DPI calls: the
// handle a context is handed out as, a system without
// SetThreadDpiAwarenessContext, one that refuses a context. A failure armed
// on EnterDpiContext refuses every context for that call.
FakeDpi FakeThreadDpi();
void FakeSetThreadDpi(FakeDpi context);
DpiContext FakeDpiHandle(FakeDpi context);
void FakeLackThreadDpiCall();
void FakeRefuseDpi(FakeDpi context);

// What is still held when a test ends: each should be zero.
int FakeLiveBrushes();
int FakeLiveDcs();
int FakeLiveLocks();
int FakeLiveBlocks();
int FakeLiveWindows();
