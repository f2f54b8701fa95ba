#include "host_display.h"

#include <string.h>

#include "cable/pixel_format.h"

namespace {

const char WindowClassName[] = "K2VHostWindow";
// The off-screen target's window lies below the strip where the interlace
// popup appears, so both can be seen.
enum : int { OffscreenWindowY = 40 };
enum : DWORD { FrameEveryMs = 16 };

const struct {
    HostTarget target;
    const char* name;
} TargetNames[] = {
    {TargetFullscreen, "fullscreen"},
    {TargetFullscreenFlip, "fullscreen-flip"},
    {TargetWindowed, "windowed"},
    {TargetOffscreen, "offscreen"},
};

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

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

bool Fail(std::string* error, const char* what, HRESULT result)
{
    char text[128];
    wsprintfA(text, "%s failed (0x%08lX)", what, static_cast<unsigned long>(result));
    *error = text;
    return false;
}

// Each 8-bit level of a channel as it lies in a pixel of the format, worked
// out once per frame rather than once per pixel of a whole screen.
struct ChannelLevels {
    uint32_t packed[256];
};

void LevelsOf(uint32_t mask, ChannelLevels* levels)
{
    for (uint32_t level = 0; level < 256; ++level)
        levels->packed[level] = LevelInChannel(uint8_t(level), mask);
}

uint32_t BytesPerPixel(const DDPIXELFORMAT& format)
{
    return format.dwRGBBitCount / 8;
}

std::vector<Rgb> RowsToColours(const DDPIXELFORMAT& format, const uint8_t* bytes, int32_t pitch, uint32_t width)
{
    std::vector<Rgb> pixels(size_t(width) * BandRows);
    const PixelMasks masks = {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask};
    const uint32_t step = BytesPerPixel(format);
    for (uint32_t y = 0; y < BandRows; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            memcpy(&pixel, bytes + size_t(y) * pitch + size_t(x) * step, step);
            pixels[size_t(y) * width + x] = PixelColour(pixel, masks);
        }
    }
    return pixels;
}

// Diagonal bands that drift a little with every frame below the top rows,
// which stay as they are: no row is ever of one colour, so the picture itself
// never reads as a code.
void DrawTestPicture(const DDPIXELFORMAT& format, uint8_t* bytes, int32_t pitch, uint32_t width, uint32_t height,
                     uint32_t frame, uint32_t fromRow)
{
    const uint32_t step = BytesPerPixel(format);
    ChannelLevels red, green, blue;
    LevelsOf(format.dwRBitMask, &red);
    LevelsOf(format.dwGBitMask, &green);
    LevelsOf(format.dwBBitMask, &blue);
    for (uint32_t y = fromRow; y < height; ++y) {
        const uint32_t moved = y < BandRows ? 0 : frame;
        uint8_t* row = bytes + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = red.packed[(x + moved * 8) & 0xFF] | green.packed[(x / 2 + y + moved * 4) & 0xFF] |
                                   blue.packed[(255 - x / 3 + y / 2) & 0xFF];
            memcpy(row + size_t(x) * step, &pixel, step);
        }
    }
}

void HandleMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool DrawOn(IDirectDrawSurface* surface, const DDPIXELFORMAT& format, uint32_t frame, uint32_t fromRow)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return false;
    DrawTestPicture(format, static_cast<uint8_t*>(desc.lpSurface), desc.lPitch, desc.dwWidth, desc.dwHeight, frame,
                    fromRow);
    surface->Unlock(desc.lpSurface);
    return true;
}

// One frame from `fromRow` down: 0 draws the band too, BandRows leaves the
// target's band as it is.
void PutFrame(HostDisplay* display, uint32_t fromRow)
{
    const uint32_t frame = display->frame++;
    switch (display->kind) {
    case TargetFullscreen:
        DrawOn(display->primary, display->format, frame, fromRow);
        break;
    case TargetFullscreenFlip:
        if (!DrawOn(display->backBuffer, display->format, frame, fromRow))
            break;
        if (fromRow != 0) {
            RECT band = {0, 0, int(display->width), int(fromRow)};
            display->backBuffer->BltFast(0, 0, display->primary, &band, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT);
        }
        display->primary->Flip(nullptr, DDFLIP_WAIT);
        break;
    default: {
        // For the off-screen target the whole surface goes to the window, its
        // band as the plug-in left it; in windowed mode the band on the
        // primary is the target's own and is not drawn over.
        const uint32_t keep = display->kind == TargetWindowed ? fromRow : 0;
        if (!DrawOn(display->video, display->format, frame, fromRow))
            break;
        RECT from = {0, int(keep), display->videoOnScreen.right - display->videoOnScreen.left, int(VideoHeight)};
        RECT to = display->videoOnScreen;
        to.top += int(keep);
        display->primary->Blt(&to, display->video, &from, DDBLT_WAIT, nullptr);
        break;
    }
    }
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
    display->window = CreateHostWindow({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    if (display->window == nullptr)
        return Fail(error, "CreateWindowExA", HRESULT(GetLastError()));
    result = display->directDraw->SetCooperativeLevel(display->window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (result != DD_OK)
        return Fail(error, "SetCooperativeLevel (exclusive, full screen)", result);
    result = display->directDraw->SetDisplayMode(mode.dwWidth, mode.dwHeight, mode.ddpfPixelFormat.dwRGBBitCount);
    if (result != DD_OK)
        return Fail(error, "SetDisplayMode", result);

    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (display->kind == TargetFullscreenFlip) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    }
    result = display->directDraw->CreateSurface(&desc, &display->primary, nullptr);
    if (result != DD_OK)
        return Fail(error, "CreateSurface (primary)", result);
    if (display->kind == TargetFullscreenFlip) {
        DDSCAPS caps = {DDSCAPS_BACKBUFFER};
        result = display->primary->GetAttachedSurface(&caps, &display->backBuffer);
        if (result != DD_OK)
            return Fail(error, "GetAttachedSurface (back buffer)", result);
    }
    display->target = display->primary;
    return true;
}

// A window on the desktop, a primary surface clipped to it, and the video
// surface that is blitted into it.
bool OpenWindowed(HostDisplay* display, std::string* error)
{
    const bool overTheTop = display->kind == TargetWindowed;
    const int width = overTheTop ? GetSystemMetrics(SM_CXSCREEN) : int(VideoWidth);
    const int top = overTheTop ? 0 : OffscreenWindowY;
    display->videoOnScreen = {0, top, width, top + int(VideoHeight)};
    display->window = CreateHostWindow(display->videoOnScreen);
    if (display->window == nullptr)
        return Fail(error, "CreateWindowExA", HRESULT(GetLastError()));
    HRESULT result = display->directDraw->SetCooperativeLevel(display->window, DDSCL_NORMAL);
    if (result != DD_OK)
        return Fail(error, "SetCooperativeLevel", result);

    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    result = display->directDraw->CreateSurface(&desc, &display->primary, nullptr);
    if (result != DD_OK)
        return Fail(error, "CreateSurface (primary)", result);
    result = display->directDraw->CreateClipper(0, &display->clipper, nullptr);
    if (result != DD_OK)
        return Fail(error, "CreateClipper", result);
    display->clipper->SetHWnd(0, display->window);
    display->primary->SetClipper(display->clipper);
    display->video = CreateVideoSurface(display->directDraw, uint32_t(width), VideoHeight);
    if (display->video == nullptr)
        return Fail(error, "CreateSurface (video)", DDERR_GENERIC);
    display->target = overTheTop ? display->primary : display->video;
    return true;
}

// The target's description, and the in-process watcher's copy of its band.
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
    display->bandCopy = CreateVideoSurface(display->directDraw, display->width, BandRows);
    if (display->bandCopy == nullptr)
        return Fail(error, "CreateSurface (band copy)", DDERR_GENERIC);
    return true;
}

}  // namespace

bool ReadHostTarget(const std::string& name, HostTarget* target)
{
    for (const auto& known : TargetNames) {
        if (name == known.name) {
            *target = known.target;
            return true;
        }
    }
    return false;
}

const char* HostTargetName(HostTarget target)
{
    for (const auto& known : TargetNames)
        if (known.target == target)
            return known.name;
    return "?";
}

bool OpenDisplay(HostTarget kind, HostDisplay* display, std::string* error)
{
    display->kind = kind;
    const HRESULT result = DirectDrawCreate(nullptr, &display->directDraw, nullptr);
    if (result != DD_OK)
        return Fail(error, "DirectDrawCreate", result);
    const bool opened = kind == TargetFullscreen || kind == TargetFullscreenFlip ? EnterFullScreen(display, error)
                                                                               : OpenWindowed(display, error);
    return opened && DescribeTarget(display, error);
}

void CloseDisplay(HostDisplay* display)
{
    if (display->bandCopy != nullptr)
        display->bandCopy->Release();
    if (display->video != nullptr)
        display->video->Release();
    if (display->clipper != nullptr)
        display->clipper->Release();
    // The back buffer goes with the flip chain it belongs to.
    if (display->primary != nullptr)
        display->primary->Release();
    if (display->directDraw != nullptr) {
        if (display->kind == TargetFullscreen || display->kind == TargetFullscreenFlip) {
            display->directDraw->RestoreDisplayMode();
            display->directDraw->SetCooperativeLevel(display->window, DDSCL_NORMAL);
        }
        display->directDraw->Release();
    }
    if (display->window != nullptr)
        DestroyWindow(display->window);
    *display = HostDisplay();
}

void ShowFrame(HostDisplay* display)
{
    PutFrame(display, 0);
    HandleMessages();
}

void ShowFramesFor(HostDisplay* display, DWORD ms)
{
    // What was drawn before, the plug-in's restore included, goes out first.
    HandleMessages();
    const DWORD start = GetTickCount();
    for (DWORD spent = 0; spent < ms; spent = GetTickCount() - start) {
        const DWORD wait = ms - spent < FrameEveryMs ? ms - spent : FrameEveryMs;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
        HandleMessages();
        PutFrame(display, BandRows);
    }
    HandleMessages();
}

bool ReadBandBytes(const HostDisplay& display, std::vector<uint8_t>* bytes)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (display.target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return false;
    const uint8_t* start = static_cast<const uint8_t*>(desc.lpSurface);
    bytes->assign(start, start + size_t(BandRows) * display.pitch);
    display.target->Unlock(desc.lpSurface);
    return true;
}

std::vector<Rgb> BandColours(const HostDisplay& display, const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < size_t(BandRows) * display.pitch)
        return {};
    return RowsToColours(display.format, bytes.data(), display.pitch, display.width);
}

bool CopyTargetBand(const HostDisplay& display, std::vector<Rgb>* pixels)
{
    RECT band = {0, 0, int(display.width), int(BandRows)};
    if (display.bandCopy->BltFast(0, 0, display.target, &band, DDBLTFAST_NOCOLORKEY) != DD_OK)
        return false;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (display.bandCopy->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return false;
    *pixels = RowsToColours(display.format, static_cast<const uint8_t*>(desc.lpSurface), desc.lPitch, display.width);
    display.bandCopy->Unlock(desc.lpSurface);
    return true;
}
