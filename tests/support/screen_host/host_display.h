#pragma once
// The displays the screen host sets up, by the name on its command line:
//   fullscreen: exclusive full screen at the display's own mode, the primary
//     as the hooks' target;
//   fullscreen-flip: the same with one back buffer;
//   fullscreen-lost: as fullscreen (the mode change is the run's, not the
//     display's);
//   offscreen: as fullscreen, with an off-screen plain surface in video
//     memory as the hooks' target and the primary as their format: the
//     target is never on the screen;
//   nowindow: the primary in normal cooperative mode with no window bound,
//     which is the screen itself;
//   window: a plain window that shows the picture, with no DirectDraw, for
//     the popup to lie over.
#include <windows.h>
#include <ddraw.h>

struct Display {
    HWND window = nullptr;
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    IDirectDrawSurface* target = nullptr;  // the hooks' target: the primary, or an off-screen surface
    DWORD width = 0, height = 0, depth = 0;  // the exclusive mode, as set
};

// False, with the failed call on stderr, where it could not be set up; what
// was made is in the display for CloseDisplay.
bool OpenDisplay(const char* name, Display* display);
// The still picture on the primary, and on a flip chain in both buffers.
void ShowPicture(Display* display);
// The exclusive mode set again and every surface restored, after a mode
// change has lost them.
bool RestoreSurfaces(Display* display);
void CloseDisplay(Display* display);
