/*
 * Opens a borderless window with its DirectDraw surfaces, paints a moving picture on an off-screen
 * surface, shows it, and reads the top BandRows rows back. OpenDisplay fills a HostDisplay step by
 * step and stops at the first failure; CloseDisplay releases whatever was filled, so it also
 * follows a failed open. ShowFrame draws into the locked video surface, then blits it to the
 * primary. Readers and painter alike turn pixels into colours, or back, through the channel masks
 * that OpenDisplay took from the video surface.
 */
#include "host_display.h"

#include <string.h>

namespace {

const char WindowClassName[] = "K2VHostWindow";
// Below the strip where the interlace popup appears, so both can be seen.
enum : int { WindowX = 0, WindowY = 40 };

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateHostWindow()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = WindowClassName;
    // The result is not checked here: without a registered class CreateWindowExA returns null, and
    // OpenDisplay reports that.
    RegisterClassA(&windowClass);
    // WS_POPUP has no frame, so the client area is the whole window and ShowFrame can blit to the
    // same rectangle.
    HWND window = CreateWindowExA(0, WindowClassName, "k2vhost", WS_POPUP | WS_VISIBLE, WindowX, WindowY,
                                  VideoWidth, VideoHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Sends the first paint at once, which fills the window with the black brush before a frame
    // arrives.
    if (window != nullptr)
        UpdateWindow(window);
    return window;
}

IDirectDrawSurface* CreateVideoSurface(IDirectDraw* directDraw, uint32_t height)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    // No pixel format is requested, so DirectDraw gives the surface the display's. The video and
    // bandCopy surfaces therefore share one format, and display->format serves for both.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = VideoWidth;
    desc.dwHeight = height;
    IDirectDrawSurface* surface = nullptr;
    if (directDraw->CreateSurface(&desc, &surface, nullptr) != DD_OK)
        return nullptr;
    return surface;
}

// Returns false so that OpenDisplay can report and leave in one statement. Keep `what` short: the
// text has 128 bytes and wsprintfA is not told so.
bool Fail(std::string* error, const char* what, HRESULT result)
{
    char text[128];
    wsprintfA(text, "%s failed (0x%08lX)", what, static_cast<unsigned long>(result));
    *error = text;
    return false;
}

// One channel of a pixel, scaled to 8 bits, from the format's mask.
uint8_t Channel(uint32_t pixel, uint32_t mask)
{
    // A zero mask has no set bit, and the search for its lowest one would not end.
    if (mask == 0)
        return 0;
    uint32_t shift = 0, bits = 0;
    while (!(mask >> shift & 1))
        ++shift;
    while (mask >> (shift + bits) & 1)
        ++bits;
    const uint32_t value = (pixel & mask) >> shift;
    const uint32_t top = (1u << bits) - 1;
    // Scales so that a full channel gives 255. With mask 0xF800 the shift is 11 and top is 31: a
    // value of 31 gives 255, and 16 gives 16 * 255 / 31 = 131, rounded down.
    return static_cast<uint8_t>(value * 255 / top);
}

// The way back from Channel, for a level of 0 to 255. Level 200 with mask 0xF800 gives 200 * 31 /
// 255 = 24, placed as 0xC000; Channel reads that as 197, so narrow channels do not return the
// exact level. A zero mask ends the loop at once and gives 0.
uint32_t Pack(uint32_t level, uint32_t mask)
{
    uint32_t shift = 0;
    while (mask != 0 && !(mask >> shift & 1))
        ++shift;
    const uint32_t top = mask >> shift;
    return (level * top / 255) << shift & mask;
}

// 2, 3 or 4 for the depths OpenDisplay accepts, so a pixel fits the uint32_t it is copied to or
// from.
uint32_t BytesPerPixel(const DDPIXELFORMAT& format)
{
    return format.dwRGBBitCount / 8;
}

// Needs BandRows rows of `pitch` bytes at `bytes`. The pitch may be larger than the pixels of a
// row take up, so rows are found by pitch and pixels by step; the result is packed without
// padding.
std::vector<Rgb> RowsToColours(const DDPIXELFORMAT& format, const uint8_t* bytes, int32_t pitch)
{
    std::vector<Rgb> pixels(size_t(VideoWidth) * BandRows);
    const uint32_t step = BytesPerPixel(format);
    for (uint32_t y = 0; y < BandRows; ++y) {
        for (uint32_t x = 0; x < VideoWidth; ++x) {
            uint32_t pixel = 0;
            // Copies just the bytes of this pixel into the low end of a zeroed value. This also
            // suits 24-bit pixels, which are not aligned and where a four-byte read would take in
            // part of the next one.
            memcpy(&pixel, bytes + size_t(y) * pitch + size_t(x) * step, step);
            pixels[size_t(y) * VideoWidth + x] = {Channel(pixel, format.dwRBitMask),
                                                  Channel(pixel, format.dwGBitMask),
                                                  Channel(pixel, format.dwBBitMask)};
        }
    }
    return pixels;
}

// Diagonal bands that drift a little with every frame: no row is ever of one
// colour, so the picture itself never reads as a code.
void DrawTestPicture(const DDPIXELFORMAT& format, uint8_t* bytes, int32_t pitch, uint32_t frame)
{
    const uint32_t step = BytesPerPixel(format);
    for (uint32_t y = 0; y < VideoHeight; ++y) {
        for (uint32_t x = 0; x < VideoWidth; ++x) {
            // The colours wrap at 256: red moves on by 8 a frame and repeats after 32 frames,
            // green by 4 and after 64.
            const uint32_t red = (x + frame * 8) & 0xFF;
            const uint32_t green = (x / 2 + y + frame * 4) & 0xFF;
            // Stays above zero before the wrap: x / 3 is at most 213, which leaves 42.
            const uint32_t blue = (255 - x / 3 + y / 2) & 0xFF;
            const uint32_t pixel = Pack(red, format.dwRBitMask) | Pack(green, format.dwGBitMask) |
                                   Pack(blue, format.dwBBitMask);
            memcpy(bytes + size_t(y) * pitch + size_t(x) * step, &pixel, step);
        }
    }
}

void HandleMessages()
{
    MSG message;
    // Takes what is queued for this thread's windows and returns when nothing is left, so a frame
    // never waits for a message.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

bool OpenDisplay(HostDisplay* display, std::string* error)
{
    display->window = CreateHostWindow();
    if (display->window == nullptr)
        return Fail(error, "CreateWindowExA", HRESULT(GetLastError()));
    HRESULT result = DirectDrawCreate(nullptr, &display->directDraw, nullptr);
    if (result != DD_OK)
        return Fail(error, "DirectDrawCreate", result);
    // Normal mode leaves the desktop as it is: the primary is the shared screen, and the clipper
    // below has to keep blits inside the window.
    result = display->directDraw->SetCooperativeLevel(display->window, DDSCL_NORMAL);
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

    display->video = CreateVideoSurface(display->directDraw, VideoHeight);
    display->bandCopy = CreateVideoSurface(display->directDraw, BandRows);
    // CreateVideoSurface returns null without its HRESULT, hence the generic code.
    if (display->video == nullptr || display->bandCopy == nullptr)
        return Fail(error, "CreateSurface (video)", DDERR_GENERIC);
    DDSURFACEDESC videoDesc = {};
    videoDesc.dwSize = sizeof(videoDesc);
    // DirectDraw chooses the format and the pitch, so both are read back from the finished
    // surface.
    display->video->GetSurfaceDesc(&videoDesc);
    display->format = videoDesc.ddpfPixelFormat;
    display->pitch = videoDesc.lPitch;
    const uint32_t depth = display->format.dwRGBBitCount;
    // Lower depths, such as 8 bits with a palette, have no channel masks to read colours with.
    if (depth != 16 && depth != 24 && depth != 32) {
        *error = "the display has " + std::to_string(depth) + " bits per pixel; k2vhost reads 16, 24 or 32";
        return false;
    }
    return true;
}

void CloseDisplay(HostDisplay* display)
{
    // Surfaces and clipper go before the DirectDraw object that made them, and the window last,
    // since the clipper and the cooperative level refer to it. The reset at the end makes a second
    // call do nothing.
    if (display->bandCopy != nullptr)
        display->bandCopy->Release();
    if (display->video != nullptr)
        display->video->Release();
    if (display->clipper != nullptr)
        display->clipper->Release();
    if (display->primary != nullptr)
        display->primary->Release();
    if (display->directDraw != nullptr)
        display->directDraw->Release();
    if (display->window != nullptr)
        DestroyWindow(display->window);
    *display = HostDisplay();
}

void ShowFrame(HostDisplay* display, uint32_t frame)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    // If the lock fails, the blit below shows the previous picture again.
    if (display->video->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == DD_OK) {
        DrawTestPicture(display->format, static_cast<uint8_t*>(desc.lpSurface), desc.lPitch, frame);
        // Has to come before the blit, which fails on a locked source.
        display->video->Unlock(desc.lpSurface);
    }
    // The primary is addressed in screen coordinates, so the window's position is added: left 0,
    // top 40, right 640, bottom 520.
    RECT onScreen = {WindowX, WindowY, WindowX + int(VideoWidth), WindowY + int(VideoHeight)};
    display->primary->Blt(&onScreen, display->video, nullptr, DDBLT_WAIT, nullptr);
    HandleMessages();
}

bool ReadBandBytes(const HostDisplay& display, std::vector<uint8_t>* bytes)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (display.video->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return false;
    const uint8_t* start = static_cast<const uint8_t*>(desc.lpSurface);
    // Uses the stored pitch, the one BandColours later walks these bytes with. Padding at the row
    // ends is copied too.
    bytes->assign(start, start + size_t(BandRows) * display.pitch);
    display.video->Unlock(desc.lpSurface);
    return true;
}

// `bytes` must be as ReadBandBytes fills them, BandRows times the pitch.
std::vector<Rgb> BandColours(const HostDisplay& display, const std::vector<uint8_t>& bytes)
{
    return RowsToColours(display.format, bytes.data(), display.pitch);
}

bool CopyVideoBand(const HostDisplay& display, std::vector<Rgb>* pixels)
{
    RECT band = {0, 0, int(VideoWidth), int(BandRows)};
    // Without a wait flag a busy surface makes this fail at once, and the caller can simply try
    // again later.
    if (display.bandCopy->BltFast(0, 0, display.video, &band, DDBLTFAST_NOCOLORKEY) != DD_OK)
        return false;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (display.bandCopy->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return false;
    *pixels = RowsToColours(display.format, static_cast<const uint8_t*>(desc.lpSurface), desc.lPitch);
    // `desc.lpSurface` is valid only up to here, so the colours are converted first.
    display.bandCopy->Unlock(desc.lpSurface);
    return true;
}
