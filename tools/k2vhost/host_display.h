#pragma once
// The host's display, in one of four arrangements (`--target`):
//
// - fullscreen: exclusive mode at the display's own mode; the picture is
//   drawn straight on the primary surface, which is the target and format
//   surface the hooks get. This is how a full-screen host runs.
// - fullscreen-flip: the same with a flip chain of one back buffer; each
//   frame is drawn in the back buffer and flipped to the front. The hooks get
//   the front buffer (the primary surface), the one on the screen.
// - windowed: a window over the top of the screen, a primary surface with a
//   clipper, and a video surface blitted to the window each frame; the hooks
//   get the primary surface.
// - offscreen: a window below the top rows, and the video surface as the
//   hooks' target: it reaches the screen only when the host blits it, which
//   it cannot do while a hook holds it, so no code ever shows.
//
// The picture's top rows never change from frame to frame, so the screen's
// band after a call can be compared with the band before it; the picture
// moves below them.
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"

enum : uint32_t {
    VideoWidth = 640,  // the off-screen target and the window that shows it
    VideoHeight = 480,
    BandRows = 20,  // what the equipment's side captures: the code and ten rows below
};

enum HostTarget { TargetFullscreen, TargetFullscreenFlip, TargetWindowed, TargetOffscreen };

// The target by its option name, or false.
bool ReadHostTarget(const std::string& name, HostTarget* target);
const char* HostTargetName(HostTarget target);

struct HostDisplay {
    HostTarget kind = TargetFullscreen;
    HWND window = nullptr;
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* primary = nullptr;     // the screen; in a flip chain its front buffer
    IDirectDrawSurface* backBuffer = nullptr;  // fullscreen-flip
    IDirectDrawClipper* clipper = nullptr;     // windowed, offscreen
    IDirectDrawSurface* video = nullptr;       // windowed, offscreen: each frame is drawn here, then blitted
    RECT videoOnScreen = {};                   // where it is blitted
    IDirectDrawSurface* target = nullptr;      // what the hooks get: the primary or the video surface
    IDirectDrawSurface* bandCopy = nullptr;    // the in-process watcher's own copy of the target's band
    DDPIXELFORMAT format = {};                 // of the target
    int32_t pitch = 0;                         // of the target
    uint32_t width = 0, height = 0;            // of the target
    uint32_t frame = 0;                        // of the moving picture, counted from 0
};

bool OpenDisplay(HostTarget kind, HostDisplay* display, std::string* error);
void CloseDisplay(HostDisplay* display);

// Draws the next frame of the test picture, top rows included, puts it on
// the screen the target's way (drawn on the primary, flipped, or blitted)
// and handles the window's messages.
void ShowFrame(HostDisplay* display);

// For `ms`: frames of the picture below the top rows, with the target's band
// left as it is (carried into the new front buffer of a flip chain), and the
// window's messages handled in between, so that what was drawn reaches the
// screen as a host that keeps drawing would have it.
void ShowFramesFor(HostDisplay* display, DWORD ms);

// The band's bytes, BandRows whole rows of the target, pitch included.
bool ReadBandBytes(const HostDisplay& display, std::vector<uint8_t>* bytes);
// The same bytes as colours, BandRows rows of the target's width.
std::vector<Rgb> BandColours(const HostDisplay& display, const std::vector<uint8_t>& bytes);

// For a thread other than the caller of the plug-in: copies the band with a
// blit, which never leaves the target locked between DirectDraw calls (a
// lock held across calls would make the plug-in's own locks fail), and
// returns its colours. False while the surface is busy.
bool CopyTargetBand(const HostDisplay& display, std::vector<Rgb>* pixels);
