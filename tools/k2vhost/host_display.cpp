#include "host_display.h"

#include "host_window.h"

namespace {

// The off-screen target's window lies below the strip where the interlace
// popup appears, so both can be seen.
enum : int { OffscreenWindowY = 40 };

bool Fail(std::string* error, const char* what, HRESULT result)
{
    char text[128];
    wsprintfA(text, "%s failed (0x%08lX)", what, static_cast<unsigned long>(result));
    *error = text;
    return false;
}

bool IsFullScreen(Arrangement layout)
{
    return layout == ArrangedExclusive || layout == ArrangedFlipChain;
}

IDirectDrawSurface* CreateVideoSurface(IDirectDraw* directDraw, uint32_t width, uint32_t height)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = width;
    desc.dwHeight = height;
    IDirectDrawSurface* surface = nullptr;
    if (directDraw->CreateSurface(&desc, &surface, nullptr) != DD_OK)
        return nullptr;
    return surface;
}

// The primary surface, for every arrangement; for flip-chain a flip
// chain of one back buffer.
bool CreatePrimary(HostDisplay* display, std::string* error)
{
    const bool flipChain = display->layout == ArrangedFlipChain;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (flipChain) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    }
    HRESULT result = display->directDraw->CreateSurface(&desc, display->primary.Out(), nullptr);
    if (result != DD_OK)
        return Fail(error, "CreateSurface (primary)", result);
    if (!flipChain)
        return true;
    DDSCAPS caps = {DDSCAPS_BACKBUFFER};
    result = display->primary->GetAttachedSurface(&caps, &display->backBuffer);
    if (result != DD_OK)
        return Fail(error, "GetAttachedSurface (back buffer)", result);
    return true;
}

// The display's own mode, set again in exclusive mode: a full-screen host
// that changes nothing of the picture's size or depth. The mode is
// DirectDraw's: to a process that is not DPI aware the system's metrics give
// the desktop's size at 96 DPI, which is no mode of the display (Wine 10
// refuses it with E_NOTIMPL).
bool EnterFullScreen(HostDisplay* display, std::string* error)
{
    DDSURFACEDESC mode = {};
    mode.dwSize = sizeof(mode);
    HRESULT result = display->directDraw->GetDisplayMode(&mode);
    if (result != DD_OK)
        return Fail(error, "GetDisplayMode", result);
    display->window.window = CreateHostWindow({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    if (display->window.window == nullptr)
        return Fail(error, "CreateWindowExA", HRESULT(GetLastError()));
    display->exclusive.directDraw = display->directDraw.Get();
    display->exclusive.window = display->window.window;
    result = display->directDraw->SetCooperativeLevel(display->window.window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (result != DD_OK)
        return Fail(error, "SetCooperativeLevel (exclusive, full screen)", result);
    result = display->directDraw->SetDisplayMode(mode.dwWidth, mode.dwHeight, mode.ddpfPixelFormat.dwRGBBitCount);
    if (result != DD_OK)
        return Fail(error, "SetDisplayMode", result);
    if (!CreatePrimary(display, error))
        return false;
    display->target = display->primary.Get();
    return true;
}

// A window on the desktop, a primary surface clipped to it, and the video
// surface that is blitted into it.
bool OpenWindowed(HostDisplay* display, std::string* error)
{
    const bool overTheTop = display->layout == ArrangedWindowed;
    const int width = overTheTop ? GetSystemMetrics(SM_CXSCREEN) : int(VideoWidth);
    const int top = overTheTop ? 0 : OffscreenWindowY;
    display->videoOnScreen = {0, top, width, top + int(VideoHeight)};
    display->window.window = CreateHostWindow(display->videoOnScreen);
    if (display->window.window == nullptr)
        return Fail(error, "CreateWindowExA", HRESULT(GetLastError()));
    HRESULT result = display->directDraw->SetCooperativeLevel(display->window.window, DDSCL_NORMAL);
    if (result != DD_OK)
        return Fail(error, "SetCooperativeLevel", result);
    if (!CreatePrimary(display, error))
        return false;
    result = display->directDraw->CreateClipper(0, display->clipper.Out(), nullptr);
    if (result != DD_OK)
        return Fail(error, "CreateClipper", result);
    display->clipper->SetHWnd(0, display->window.window);
    display->primary->SetClipper(display->clipper.Get());
    *display->video.Out() = CreateVideoSurface(display->directDraw.Get(), uint32_t(width), VideoHeight);
    if (display->video.Get() == nullptr)
        return Fail(error, "CreateSurface (video)", DDERR_GENERIC);
    display->target = overTheTop ? display->primary.Get() : display->video.Get();
    return true;
}

// The primary with no window bound: the whole screen, which every window
// on the desktop draws over as it would without DirectDraw.
bool OpenWithoutWindow(HostDisplay* display, std::string* error)
{
    const HRESULT result = display->directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    if (result != DD_OK)
        return Fail(error, "SetCooperativeLevel (no window)", result);
    if (!CreatePrimary(display, error))
        return false;
    display->target = display->primary.Get();
    return true;
}

// The target's description, and the copy of its band for the host's own reads.
bool DescribeTarget(HostDisplay* display, std::string* error)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    const HRESULT result = display->target->GetSurfaceDesc(&desc);
    if (result != DD_OK)
        return Fail(error, "GetSurfaceDesc (target)", result);
    display->format = desc.ddpfPixelFormat;
    display->pitch = desc.lPitch;
    display->width = desc.dwWidth;
    display->height = desc.dwHeight;
    const uint32_t depth = display->format.dwRGBBitCount;
    if (depth != 16 && depth != 24 && depth != 32) {
        *error = "the display has " + std::to_string(depth) + " bits per pixel; k2vhost reads 16, 24 or 32";
        return false;
    }
    *display->bandCopy.Out() = CreateVideoSurface(display->directDraw.Get(), display->width, BandRows);
    if (display->bandCopy.Get() == nullptr)
        return Fail(error, "CreateSurface (band copy)", DDERR_GENERIC);
    return true;
}

}  // namespace

ExclusiveMode::~ExclusiveMode()
{
    if (directDraw == nullptr)
        return;
    directDraw->RestoreDisplayMode();
    directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
}

bool OpenDisplay(Arrangement layout, HostDisplay* display, std::string* error)
{
    display->layout = layout;
    const HRESULT result = DirectDrawCreate(nullptr, display->directDraw.Out(), nullptr);
    if (result != DD_OK)
        return Fail(error, "DirectDrawCreate", result);
    bool opened = false;
    if (IsFullScreen(layout))
        opened = EnterFullScreen(display, error);
    else if (layout == ArrangedNoWindow)
        opened = OpenWithoutWindow(display, error);
    else
        opened = OpenWindowed(display, error);
    return opened && DescribeTarget(display, error);
}
