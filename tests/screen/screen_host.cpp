// A single-threaded host for the screen tests: it sets up one kind of display,
// puts a known still picture across the top of the screen, makes a painting
// call on the built DLL and handles no messages while the call runs, as no
// host can. Then it handles its messages again for a while, as a host does,
// before the next call, if more are named.
// It prints the times on the Unix clock, which the screen watcher shares.
//
//   k2v_screen_host TARGET CALL [CALL...]
//   TARGET: fullscreen | fullscreen-flip | windowed | nowindow | window
//           | offscreen | fullscreen-lost (below)
//   CALL: one of the four painting hooks or three interlace commands, by name,
//         or inline:NAME: the steps of NAME's signal, with its code and hold,
//         made inline with no plug-in call (the benchmark's floor),
//         or paint-known-rows: the host paints rows of its own, for the watcher
//
// offscreen is exclusive full screen as fullscreen, with an off-screen plain
// surface in video memory as the hooks' target and the primary as their
// format: the target is never on the screen.
//
// fullscreen-lost is the one host with a second thread: exclusive full screen
// as fullscreen, with the window's messages handled on this thread while a
// drawing thread makes the call, and a second program (k2v_mode_changer)
// changing the display mode 300 ms into the hold, which loses the host's
// surfaces there (Wine marks them lost on the thread that handles the
// window's WM_DISPLAYCHANGE). Then the host sets its mode again, restores its
// surfaces and its picture and makes the same call once more, printed as
// next_call_start and next_call_end.
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_window.h"
#include "inline_signals.h"
#include "mode_changer_process.h"
#include "plugin_library.h"

namespace {

enum : uint32_t { PictureRows = 40, SettleMs = 400, AfterCallMs = 400, CallBoundMs = 10000 };

struct Display {
    HWND window = nullptr;
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    IDirectDrawSurface* target = nullptr;  // the hooks' target: the primary, or an off-screen surface
    DWORD width = 0, height = 0, depth = 0;  // the exclusive mode, as set
};

long long UnixMicroseconds()
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const long long ticks = (static_cast<long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return (ticks - 116444736000000000LL) / 10;
}

// Narrow vertical stripes in colours that are no code's, across the top rows:
// no row is solid, so the equipment reads no code in it.
void PaintPicture(HDC dc, int width)
{
    const COLORREF stripes[] = {RGB(40, 90, 160), RGB(200, 200, 200), RGB(90, 40, 40), RGB(20, 140, 60)};
    for (int x = 0, i = 0; x < width; x += 16, ++i) {
        HBRUSH brush = CreateSolidBrush(stripes[i % 4]);
        const RECT stripe = {x, 0, x + 16, int(PictureRows)};
        FillRect(dc, &stripe, brush);
        DeleteObject(brush);
    }
}

void PaintSurfacePicture(IDirectDrawSurface* surface, int width)
{
    HDC dc = nullptr;
    if (surface->GetDC(&dc) == DD_OK) {
        PaintPicture(dc, width);
        surface->ReleaseDC(dc);
    }
}

LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (GetWindowLongPtrA(window, GWLP_USERDATA) != 0)  // a window that shows its own picture
            PaintPicture(dc, GetSystemMetrics(SM_CXSCREEN));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateHostWindow(bool paintsPicture)
{
    HWND window = CreateFullScreenWindow("K2VScreenTestHost", "screen test host", HostWndProc);
    SetWindowLongPtrA(window, GWLP_USERDATA, paintsPicture ? 1 : 0);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

bool Fail(const char* what, HRESULT status)
{
    fprintf(stderr, "k2v_screen_host: %s failed (0x%08lx)\n", what, static_cast<unsigned long>(status));
    return false;
}

// Exclusive full screen at the display's own mode, with one back buffer or none.
bool OpenFullScreen(Display* display, bool flip)
{
    display->window = CreateHostWindow(false);
    HRESULT status = display->directDraw->SetCooperativeLevel(display->window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (status != DD_OK)
        return Fail("SetCooperativeLevel", status);
    // DirectDraw's mode is the display's in pixels; the system's metrics are
    // smaller for a host that is not DPI aware on a scaled desktop.
    DDSURFACEDESC mode = {};
    mode.dwSize = sizeof(mode);
    status = display->directDraw->GetDisplayMode(&mode);
    if (status != DD_OK)
        return Fail("GetDisplayMode", status);
    display->width = mode.dwWidth;
    display->height = mode.dwHeight;
    display->depth = mode.ddpfPixelFormat.dwRGBBitCount;
    status = display->directDraw->SetDisplayMode(display->width, display->height, display->depth);
    if (status != DD_OK)
        return Fail("SetDisplayMode", status);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | (flip ? DDSD_BACKBUFFERCOUNT : 0);
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (flip ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0);
    desc.dwBackBufferCount = flip ? 1 : 0;
    status = display->directDraw->CreateSurface(&desc, &display->primary, nullptr);
    if (status != DD_OK)
        return Fail("CreateSurface", status);
    if (flip) {
        DDSCAPS backCaps = {DDSCAPS_BACKBUFFER};
        status = display->primary->GetAttachedSurface(&backCaps, &display->back);
        if (status != DD_OK)
            return Fail("GetAttachedSurface", status);
    }
    return true;
}

// The primary surface of a display in normal cooperative mode.
bool CreateNormalPrimary(Display* display, HWND window)
{
    HRESULT status = display->directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    if (status != DD_OK)
        return Fail("SetCooperativeLevel", status);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    status = display->directDraw->CreateSurface(&desc, &display->primary, nullptr);
    return status == DD_OK || Fail("CreateSurface", status);
}

// The primary surface with no window bound: it is the screen itself.
bool OpenNoWindow(Display* display)
{
    return CreateNormalPrimary(display, nullptr);
}

// The primary with a clipper for the host's window, which covers the top
// rows. Under Wine a lock of this primary does not read what the screen
// shows, so the band a signal saves and puts back comes back black there.
bool OpenWindowed(Display* display)
{
    display->window = CreateHostWindow(false);
    if (!CreateNormalPrimary(display, display->window))
        return false;
    IDirectDrawClipper* clipper = nullptr;
    if (display->directDraw->CreateClipper(0, &clipper, nullptr) == DD_OK) {
        clipper->SetHWnd(0, display->window);
        display->primary->SetClipper(clipper);
        clipper->Release();  // the surface holds it
    }
    return true;
}

// Exclusive full screen, and a surface of the screen's size that is never
// shown, in video memory. Wine's DirectDraw without 3D has none
// (DDERR_NODIRECTDRAWHW): there it is in system memory.
bool OpenOffscreen(Display* display)
{
    if (!OpenFullScreen(display, false))
        return false;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    desc.dwWidth = display->width;
    desc.dwHeight = display->height;
    HRESULT status = display->directDraw->CreateSurface(&desc, &display->target, nullptr);
    if (status == DDERR_NODIRECTDRAWHW) {
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        status = display->directDraw->CreateSurface(&desc, &display->target, nullptr);
    }
    return status == DD_OK || Fail("CreateSurface", status);
}

bool OpenDisplay(const char* target, Display* display)
{
    if (strcmp(target, "window") == 0) {  // a plain window host, for the popup to lie over
        display->window = CreateHostWindow(true);
        return true;
    }
    const HRESULT status = DirectDrawCreate(nullptr, &display->directDraw, nullptr);
    if (status != DD_OK)
        return Fail("DirectDrawCreate", status);
    if (strcmp(target, "fullscreen") == 0 || strcmp(target, "fullscreen-lost") == 0 ||
        strcmp(target, "fullscreen-flip") == 0)
        return OpenFullScreen(display, strcmp(target, "fullscreen-flip") == 0);
    if (strcmp(target, "offscreen") == 0)
        return OpenOffscreen(display);
    if (strcmp(target, "windowed") == 0)
        return OpenWindowed(display);
    if (strcmp(target, "nowindow") == 0)
        return OpenNoWindow(display);
    fprintf(stderr, "k2v_screen_host: unknown target %s\n", target);
    return false;
}

// On a flip chain both buffers carry the picture, so a flip never changes it.
void ShowPicture(Display* display)
{
    if (display->primary == nullptr)
        return;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    PaintSurfacePicture(display->primary, width);
    if (display->back != nullptr) {
        PaintSurfacePicture(display->back, width);
        display->primary->Flip(nullptr, DDFLIP_WAIT);
        PaintSurfacePicture(display->back, width);
    }
}

void CloseDisplay(Display* display)
{
    if (display->target != nullptr && display->target != display->primary)
        display->target->Release();
    if (display->primary != nullptr)
        display->primary->Release();  // the back buffer goes with its chain
    if (display->directDraw != nullptr) {
        display->directDraw->RestoreDisplayMode();
        display->directDraw->SetCooperativeLevel(display->window, DDSCL_NORMAL);
        display->directDraw->Release();
    }
    if (display->window != nullptr)
        DestroyWindow(display->window);
}

// The call, with the hooks' surfaces: the primary as format, and as target
// the primary, on the screen, or the off-screen surface. Hooks that paint
// only on an initialised slot get it first.
int32_t Call(const PluginLibrary& plugin, const char* name, IDirectDrawSurface* primary, IDirectDrawSurface* target)
{
    if (strcmp(name, "K2V_DDInterlaceStart") == 0)
        return plugin.interlaceStart(0, 0);
    if (strcmp(name, "K2V_DDInterlaceStop") == 0)
        return plugin.interlaceStop(0, 0);
    if (strcmp(name, "K2V_DDInterlaceReversed") == 0)
        return plugin.interlaceReversed(0, 0, 1);
    LifecycleHook hook = strcmp(name, "K2V_DDPostStart") == 0      ? plugin.postStart
                         : strcmp(name, "K2V_DDPostDisplay") == 0  ? plugin.postDisplay
                         : strcmp(name, "K2V_DDPrePause") == 0     ? plugin.prePause
                         : strcmp(name, "K2V_DDPreDeinitialize") == 0 ? plugin.preDeinitialize
                                                                   : nullptr;
    if (hook == nullptr)
        return -1;
    return hook(0, 0, 0, primary, target);
}

// What each painting call shows, where and for how long, for its steps made inline.
struct InlineCall {
    const char* name;
    bool inWindow;
    const std::vector<COLORREF>* rows;
    uint32_t holdMs;
};

const InlineCall InlineCalls[] = {
    {"K2V_DDPostStart", false, &StartRows, 1500},
    {"K2V_DDPostDisplay", false, &StartRows, 1500},
    {"K2V_DDPrePause", false, &StopRows, 500},
    {"K2V_DDPreDeinitialize", false, &StopRows, 500},
    {"K2V_DDInterlaceStart", true, &InterlaceRows, 1500},
    {"K2V_DDInterlaceStop", true, &StopRows, 1500},
    {"K2V_DDInterlaceReversed", true, &InterlaceRows, 1500},
};

bool InlineClassRegistered = false;

// The same steps as the call's signal, on the same surface, with nothing of
// the plug-in: 0 when they ran, 1 when a step failed, -1 for no such call.
// The popup's class is registered at the first, as the plug-in registers its
// own at its first signal.
int32_t CallInline(const char* name, IDirectDrawSurface* primary)
{
    for (const InlineCall& call : InlineCalls) {
        if (strcmp(name, call.name) != 0)
            continue;
        const COLORREF* colors = call.rows->data();
        const uint32_t lines = uint32_t(call.rows->size());
        if (!call.inWindow)
            return primary != nullptr && InlineSurfaceSignal(primary, primary, colors, lines, call.holdMs) ? 0 : 1;
        if (!InlineClassRegistered)
            InlineClassRegistered = RegisterInlineWindowClass();
        return InlineClassRegistered && InlineWindowSignal(colors, lines, call.holdMs) ? 0 : 1;
    }
    return -1;
}

struct DrawingCall {
    const PluginLibrary* plugin;
    const char* name;
    IDirectDrawSurface* primary;
    int32_t result;
};

DWORD WINAPI MakeCall(void* context)
{
    DrawingCall* call = static_cast<DrawingCall*>(context);
    call->result = Call(*call->plugin, call->name, call->primary, call->primary);
    return 0;
}

// The call on a drawing thread while this thread handles the window's
// messages. A call that has not returned within its bound may still be using
// the surfaces: the display's mode goes back and the host ends there.
int32_t CallOnDrawingThread(const PluginLibrary& plugin, const char* name, IDirectDrawSurface* primary)
{
    DrawingCall call = {&plugin, name, primary, -1};
    HANDLE thread = CreateThread(nullptr, 0, MakeCall, &call, 0, nullptr);
    if (thread == nullptr)
        return -1;
    const DWORD start = GetTickCount();
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 5, QS_ALLINPUT) != WAIT_OBJECT_0) {
        if (GetTickCount() - start > CallBoundMs) {
            fprintf(stderr, "k2v_screen_host: the call has not returned within %u ms\n", unsigned(CallBoundMs));
            PutDisplayModeBack();
            TerminateProcess(GetCurrentProcess(), 3);
        }
        HandleMessages();
    }
    CloseHandle(thread);
    return call.result;
}

bool RestoreSurfaces(Display* display)
{
    IDirectDraw7* directDraw7 = nullptr;
    if (display->directDraw->SetDisplayMode(display->width, display->height, display->depth) != DD_OK ||
        display->directDraw->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&directDraw7)) != DD_OK)
        return false;
    const HRESULT status = directDraw7->RestoreAllSurfaces();
    directDraw7->Release();
    return status == DD_OK;
}

// fullscreen-lost: the call while another program changes the mode, then the
// restore and the same call again.
int RunWithModeChange(const PluginLibrary& plugin, Display* display, const char* name)
{
    ModeChanger changer;
    if (!StartModeChanger("settings", &changer)) {
        fprintf(stderr, "k2v_screen_host: k2v_mode_changer did not get ready\n");
        FinishModeChanger(&changer);
        return 2;
    }
    TellModeChangerToGo(changer);
    printf("call_start %lld\n", UnixMicroseconds());
    const int32_t result = CallOnDrawingThread(plugin, name, display->primary);
    printf("call_end %lld result %ld\n", UnixMicroseconds(), static_cast<long>(result));
    const bool lost = display->primary->IsLost() == DDERR_SURFACELOST;
    HandleMessagesFor(AfterCallMs);
    const long changed = FinishModeChanger(&changer);
    const bool restored = RestoreSurfaces(display);
    ShowPicture(display);
    HandleMessagesFor(SettleMs);

    printf("next_call_start %lld\n", UnixMicroseconds());
    const int32_t next = CallOnDrawingThread(plugin, name, display->primary);
    printf("next_call_end %lld result %ld\n", UnixMicroseconds(), static_cast<long>(next));
    printf("lost %s, mode changer %ld, restored %s\n", lost ? "yes" : "no", changed, restored ? "yes" : "no");
    fflush(stdout);
    HandleMessagesFor(AfterCallMs);
    return lost && changed == 0 && restored ? 0 : 2;
}

// Ten rows in the given colours across the host's window, painted with GDI
// and delivered by handling messages, each pattern stamped with its time.
void PaintKnownRows(HWND window)
{
    const COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), Y = RGB(255, 255, 0), K = RGB(0, 0, 0),
                   B = RGB(0, 0, 255), P = RGB(128, 128, 128);
    struct Pattern {
        const char* label;
        COLORREF rows[10];
    };
    const Pattern patterns[] = {
        {"painted_start", {R, R, G, G, Y, Y, Y, Y, G, G}},
        {"painted_stop", {R, R, G, G, Y, Y, Y, Y, K, K}},
        {"painted_unknown", {B, B, G, G, Y, Y, Y, Y, G, G}},
        {"painted_plain", {P, P, P, P, P, P, P, P, P, P}},
    };
    HDC dc = GetDC(window);
    for (const Pattern& pattern : patterns) {
        printf("%s %lld\n", pattern.label, UnixMicroseconds());
        for (int row = 0; row < 10; ++row) {
            HBRUSH brush = CreateSolidBrush(pattern.rows[row]);
            const RECT line = {0, row, GetSystemMetrics(SM_CXSCREEN), row + 1};
            FillRect(dc, &line, brush);
            DeleteObject(brush);
        }
        HandleMessagesFor(300);
    }
    ReleaseDC(window, dc);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: k2v_screen_host TARGET CALL [CALL...]\n");
        return 2;
    }
    // A legacy host declares nothing about DPI; K2V_HOST_DPI_AWARE=1 makes
    // this one declare itself aware before its first window, as a host's
    // manifest would.
    const char* aware = getenv("K2V_HOST_DPI_AWARE");
    if (aware != nullptr && strcmp(aware, "1") == 0)
        SetProcessDPIAware();
    PluginLibrary plugin;
    Display display;
    if (!LoadPlugin(&plugin) || !OpenDisplay(argv[1], &display)) {
        fprintf(stderr, "k2v_screen_host: cannot set up %s\n", argv[1]);
        CloseDisplay(&display);
        return 2;
    }
    if (display.target == nullptr)  // every display but offscreen
        display.target = display.primary;
    plugin.postInitialize(0, 0, 0, display.primary, display.target);
    ShowPicture(&display);
    HandleMessagesFor(SettleMs);
    if (strcmp(argv[2], "paint-known-rows") == 0 && display.window != nullptr) {
        PaintKnownRows(display.window);
        CloseDisplay(&display);
        UnloadPlugin(&plugin);
        return 0;
    }

    if (strcmp(argv[1], "fullscreen-lost") == 0) {
        const int exitCode = RunWithModeChange(plugin, &display, argv[2]);
        CloseDisplay(&display);
        PutDisplayModeBack();
        UnloadPlugin(&plugin);
        return exitCode;
    }

    const char inlinePrefix[] = "inline:";
    const size_t prefixLength = sizeof(inlinePrefix) - 1;
    bool known = true;
    for (int i = 2; i < argc; ++i) {
        const bool inlineSteps = strncmp(argv[i], inlinePrefix, prefixLength) == 0;
        printf("call_start %lld\n", UnixMicroseconds());
        const int32_t result = inlineSteps ? CallInline(argv[i] + prefixLength, display.primary)
                                           : Call(plugin, argv[i], display.primary, display.target);
        printf("call_end %lld result %ld\n", UnixMicroseconds(), static_cast<long>(result));
        fflush(stdout);
        known = known && result != -1;
        HandleMessagesFor(AfterCallMs);
    }
    CloseDisplay(&display);
    UnloadPlugin(&plugin);
    return known ? 0 : 2;
}
