#pragma once
// The frames of the test picture, put on the screen the target's way: drawn
// on the primary, flipped, or blitted from the video surface.
#include <windows.h>

#include "host_display.h"

// Draws the next frame of the test picture, top rows included, puts it on
// the screen and handles the window's messages.
void ShowFrame(HostDisplay* display);

// For `ms`: frames of the picture below the top rows, with the target's band
// left as it is (carried into the new front buffer of a flip chain), and the
// window's messages handled in between, so that what was drawn reaches the
// screen as a host that keeps drawing would have it.
void ShowFramesFor(HostDisplay* display, DWORD ms);
