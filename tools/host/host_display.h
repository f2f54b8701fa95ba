#pragma once
// The host's display: a window with a DirectDraw primary surface and a
// clipper, and an off-screen "video" surface that carries a moving test
// picture. The video surface is the target the plug-in paints on.
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "code_decoder.h"

enum : uint32_t {
    VideoWidth = 640,
    VideoHeight = 480,
    BandRows = 20,  // what the equipment's side captures: the code and ten rows below
};

struct HostDisplay {
    HWND window = nullptr;
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    IDirectDrawSurface* video = nullptr;
    IDirectDrawSurface* bandCopy = nullptr;  // the watcher's own copy of the video band
    DDPIXELFORMAT format = {};               // of the video surface
    int32_t pitch = 0;
};

bool OpenDisplay(HostDisplay* display, std::string* error);
void CloseDisplay(HostDisplay* display);

// Draws frame number `frame` of the test picture on the video surface, shows
// it in the window and handles the window's messages.
void ShowFrame(HostDisplay* display, uint32_t frame);

// The band's bytes, BandRows whole rows of the video surface, pitch included.
bool ReadBandBytes(const HostDisplay& display, std::vector<uint8_t>* bytes);
// The same bytes as colours.
std::vector<Rgb> BandColours(const HostDisplay& display, const std::vector<uint8_t>& bytes);

// For a thread other than the caller of the plug-in: copies the band with a
// blit, which never leaves the video surface locked between DirectDraw calls
// (a lock held across calls would make the plug-in's own locks fail), and
// returns its colours. False while the surface is busy.
bool CopyVideoBand(const HostDisplay& display, std::vector<Rgb>* pixels);
