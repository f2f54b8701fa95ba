#pragma once
// The host's display, in one of five arrangements (`--target`,
// host/arrangements.h), each with its target, the surface the hooks get:
//
// - exclusive: exclusive mode at the display's own mode; the picture is
//   drawn straight on the primary surface, which is the target and format
//   surface the hooks get. This is how a full-screen host runs.
// - flip-chain: the same with a flip chain of one back buffer; each
//   frame is drawn in the back buffer and flipped to the front. The hooks get
//   the front buffer (the primary surface), the one on the screen.
// - windowed: a window over the top of the screen, a primary surface with a
//   clipper, and a video surface blitted to the window each frame; the hooks
//   get the primary surface.
// - nowindow: the primary surface with no window bound (normal mode, no
//   clipper): the screen itself, drawn on and handed to the hooks as it is.
// - offscreen: a window below the top rows, and the video surface as the
//   hooks' target: it reaches the screen only when the host blits it, which
//   it cannot do while a hook holds it, so no code ever shows.
//
// The frames (host_frames.h) are of the test picture (test_picture.h); the
// band is read back from the target (band_reads.h).
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"
#include "host/arrangements.h"
#include "support/win32/scoped_objects.h"

enum : uint32_t {
    VideoWidth = 640,  // the off-screen target and the window that shows it
    VideoHeight = 480,
    BandRows = StretchedCodeRows,  // what the equipment's side captures: the code and ten rows below
};

// Puts the display's mode back and leaves exclusive mode when it goes, once
// the surfaces have gone and before the DirectDraw object does.
struct ExclusiveMode {
    IDirectDraw* directDraw = nullptr;  // null: the display was never taken
    HWND window = nullptr;

    ExclusiveMode() = default;
    ~ExclusiveMode();
    ExclusiveMode(const ExclusiveMode&) = delete;
    ExclusiveMode& operator=(const ExclusiveMode&) = delete;
};

// The host's display and what it holds, released when it goes in the order
// the objects need: its surfaces, the display's mode put back, DirectDraw,
// then the window. Its members are declared in the reverse of that order.
struct HostDisplay {
    Arrangement layout = ArrangedExclusive;
    ScopedWindow window;
    ScopedCom<IDirectDraw> directDraw;
    ExclusiveMode exclusive;                   // exclusive, flip-chain
    ScopedCom<IDirectDrawSurface> primary;     // the screen; in a flip chain its front buffer
    IDirectDrawSurface* backBuffer = nullptr;  // flip-chain; it goes with the flip chain it belongs to
    ScopedCom<IDirectDrawClipper> clipper;     // windowed, offscreen
    ScopedCom<IDirectDrawSurface> video;       // windowed, offscreen: each frame is drawn here, then blitted
    ScopedCom<IDirectDrawSurface> bandCopy;    // the host's own reads' copy of the target's band
    RECT videoOnScreen = {};                   // where it is blitted
    IDirectDrawSurface* target = nullptr;      // what the hooks get: the primary or the video surface
    DDPIXELFORMAT format = {};                 // of the target
    int32_t pitch = 0;                         // of the target
    uint32_t width = 0, height = 0;            // of the target
    uint32_t frame = 0;                        // of the moving picture, counted from 0
};

// Takes the display in the arrangement `layout`. On failure what was made is
// released with the display.
bool OpenDisplay(Arrangement layout, HostDisplay* display, std::string* error);
