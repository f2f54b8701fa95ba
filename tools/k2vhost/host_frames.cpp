#include "host_frames.h"

#include "host_window.h"
#include "test_picture.h"

namespace {

enum : DWORD { FrameEveryMs = 16 };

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

void FlipFrame(HostDisplay* display, uint32_t frame, uint32_t fromRow)
{
    if (!DrawOn(display->backBuffer, display->format, frame, fromRow))
        return;
    if (fromRow != 0) {
        RECT band = {0, 0, int(display->width), int(fromRow)};
        display->backBuffer->BltFast(0, 0, display->primary.Get(), &band, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT);
    }
    display->primary->Flip(nullptr, DDFLIP_WAIT);
}

// For the off-screen target the whole surface goes to the window, its band
// as the plug-in left it; in windowed mode the band on the primary is the
// target's own and is not drawn over.
void BlitFrame(HostDisplay* display, uint32_t frame, uint32_t fromRow)
{
    const uint32_t keep = display->layout == ArrangedWindowed ? fromRow : 0;
    if (!DrawOn(display->video.Get(), display->format, frame, fromRow))
        return;
    RECT from = {0, int(keep), display->videoOnScreen.right - display->videoOnScreen.left, int(VideoHeight)};
    RECT to = display->videoOnScreen;
    to.top += int(keep);
    display->primary->Blt(&to, display->video.Get(), &from, DDBLT_WAIT, nullptr);
}

// One frame from `fromRow` down: 0 draws the band too, BandRows leaves the
// target's band as it is.
void PutFrame(HostDisplay* display, uint32_t fromRow)
{
    const uint32_t frame = display->frame++;
    switch (display->layout) {
    case ArrangedExclusive:
    case ArrangedNoWindow:
        DrawOn(display->primary.Get(), display->format, frame, fromRow);
        break;
    case ArrangedFlipChain:
        FlipFrame(display, frame, fromRow);
        break;
    default:
        BlitFrame(display, frame, fromRow);
        break;
    }
}

}  // namespace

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
