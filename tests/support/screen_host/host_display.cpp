/*
 * Opens one of several displays by name, puts a still picture on it, brings lost surfaces back and
 * takes everything down again. All steps share one Display: opening fills it in as each object is
 * made and stops at the first failure, and closing releases whatever is not null. The DirectDraw
 * displays get their picture from ShowPicture, drawn into the surfaces, while the plain window
 * draws its own on WM_PAINT.
 */
#include "host_display.h"

#include <stdio.h>
#include <string.h>

#include "support/win32/scoped_objects.h"
#include "host_picture.h"
#include "host_window.h"

namespace {

LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint validates the window's update region, so it is called even when nothing is
        // drawn; otherwise WM_PAINT would keep coming.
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
    // The flag must be set before UpdateWindow, which sends WM_PAINT at once: HostWndProc reads it
    // there to decide whether to draw.
    SetWindowLongPtrA(window, GWLP_USERDATA, paintsPicture ? 1 : 0);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

// Always returns false, so that a caller can report and leave in one expression, as in `status ==
// DD_OK || Fail(...)`.
bool Fail(const char* what, HRESULT status)
{
    fprintf(stderr, "k2v_screen_host: %s failed (0x%08lx)\n", what, static_cast<unsigned long>(status));
    return false;
}

// Exclusive full screen at the display's own mode, with one back buffer or none.
bool OpenFullScreen(Display* display, bool flip)
{
    // The exclusive level needs a top-level window, so it is made first. It does not paint,
    // because the picture belongs on the primary surface.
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
    // Kept for later steps: OpenOffscreen sizes its surface by them and RestoreSurfaces sets this
    // same mode again.
    display->width = mode.dwWidth;
    display->height = mode.dwHeight;
    display->depth = mode.ddpfPixelFormat.dwRGBBitCount;
    status = display->directDraw->SetDisplayMode(display->width, display->height, display->depth);
    if (status != DD_OK)
        return Fail("SetDisplayMode", status);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    // DirectDraw reads dwBackBufferCount only when its flag is set, and a flipping primary must
    // also be marked complex.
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

// The primary surface with no window bound, in normal cooperative mode: it
// is the screen itself.
bool OpenNoWindow(Display* display)
{
    // The normal level accepts a null window. Window, width, height and depth all stay unset on
    // this path, so RestoreSurfaces, which sets the saved mode, does not apply to it.
    HRESULT status = display->directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    if (status != DD_OK)
        return Fail("SetCooperativeLevel", status);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    status = display->directDraw->CreateSurface(&desc, &display->primary, nullptr);
    return status == DD_OK || Fail("CreateSurface", status);
}

// Exclusive full screen, and a surface of the screen's size that is never
// shown, in video memory. Wine's DirectDraw without 3D has none
// (DDERR_NODIRECTDRAWHW): there it is in system memory.
bool OpenOffscreen(Display* display)
{
    // This comes first because it finds the width and height used below.
    if (!OpenFullScreen(display, false))
        return false;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    desc.dwWidth = display->width;
    desc.dwHeight = display->height;
    HRESULT status = display->directDraw->CreateSurface(&desc, &display->target, nullptr);
    // Only this error leads to a second try, with the same description but for the memory it asks
    // for; any other goes straight to the report.
    if (status == DDERR_NODIRECTDRAWHW) {
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        status = display->directDraw->CreateSurface(&desc, &display->target, nullptr);
    }
    return status == DD_OK || Fail("CreateSurface", status);
}

bool OpenDirectDrawDisplay(const char* name, Display* display)
{
    const HRESULT status = DirectDrawCreate(nullptr, &display->directDraw, nullptr);
    if (status != DD_OK)
        return Fail("DirectDrawCreate", status);
    if (strcmp(name, "fullscreen") == 0 || strcmp(name, "fullscreen-lost") == 0 ||
        strcmp(name, "fullscreen-flip") == 0)
        return OpenFullScreen(display, strcmp(name, "fullscreen-flip") == 0);
    if (strcmp(name, "offscreen") == 0)
        return OpenOffscreen(display);
    if (strcmp(name, "nowindow") == 0)
        return OpenNoWindow(display);
    // The name is checked only after DirectDraw is created, so an unknown one still leaves an
    // object for CloseDisplay to release.
    fprintf(stderr, "k2v_screen_host: unknown target %s\n", name);
    return false;
}

}  // namespace

bool OpenDisplay(const char* name, Display* display)
{
    // No DirectDraw object or surface is made here, so ShowPicture finds no primary and returns
    // without drawing.
    if (strcmp(name, "window") == 0) {
        display->window = CreateHostWindow(true);
        return true;
    }
    return OpenDirectDrawDisplay(name, display);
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
        // The flip swaps the memory behind the two surfaces, so `back` now stands for the buffer
        // that was on the screen; painting it once more makes sure it holds the picture too.
        // DDFLIP_WAIT keeps trying while the hardware is busy instead of returning an error.
        display->primary->Flip(nullptr, DDFLIP_WAIT);
        PaintSurfacePicture(display->back, width);
    }
}

bool RestoreSurfaces(Display* display)
{
    // RestoreAllSurfaces is not in the first IDirectDraw interface, hence the query for version 7.
    // The mode is set first because surfaces cannot be restored in a different mode from the one
    // they were made in. Restoring brings back memory, not contents, so ShowPicture must follow.
    ScopedCom<IDirectDraw7> directDraw7;
    if (display->directDraw->SetDisplayMode(display->width, display->height, display->depth) != DD_OK ||
        display->directDraw->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(directDraw7.Out())) != DD_OK)
        return false;
    return directDraw7->RestoreAllSurfaces() == DD_OK;
}

void CloseDisplay(Display* display)
{
    // The target may be the primary itself, which must not be released twice.
    if (display->target != nullptr && display->target != display->primary)
        display->target->Release();
    if (display->primary != nullptr)
        display->primary->Release();  // the back buffer goes with its chain
    if (display->directDraw != nullptr) {
        // The mode goes back before the exclusive level is given up, and the window is destroyed
        // last because DirectDraw is bound to it until then. The pointers are not cleared, so this
        // is called once per display.
        display->directDraw->RestoreDisplayMode();
        display->directDraw->SetCooperativeLevel(display->window, DDSCL_NORMAL);
        display->directDraw->Release();
    }
    if (display->window != nullptr)
        DestroyWindow(display->window);
}
