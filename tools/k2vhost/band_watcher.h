#pragma once
// The host's own reading of a call, for a display where nothing watches the
// screen from outside (a Windows desktop), and for the off-screen target,
// whose surface the screen never shows: a thread that, while one call runs,
// captures the top rows again and again, decodes them and times how long a
// code stays up. Lifecycle hooks are read on the target surface; the
// interlace commands in their popup window, through the window's device
// context. Its own message handling gets painting out to the X screen under
// Wine, so it never runs while the screen watcher judges a call that shows
// on the screen.
#include <windows.h>

#include <stdint.h>

#include <vector>

#include "cable/code_decoder.h"
#include "judge/expectations.h"
#include "host_display.h"

struct WatchedCode {
    Decoded decoded;
    double firstMs = 0, lastMs = 0;  // first and last sample that showed it
    std::vector<Rgb> pixels;         // the band as first seen, BandRows rows of `width`
    uint32_t width = 0;
    double SpanMs() const { return lastMs - firstMs; }
};

struct BandWatch {
    const HostDisplay* display = nullptr;
    Place place = OnSurface;
    LARGE_INTEGER origin = {};
    HANDLE thread = nullptr;
    volatile LONG stop = 0;
    WatchedCode longest;  // the code that stayed up longest; SeenNothing if none showed
    WatchedCode current;
    int samples = 0;
};

void StartWatch(BandWatch* watch, const HostDisplay* display, Place place);
// Stops the thread and settles `longest`.
void StopWatch(BandWatch* watch);

// The popup of the interlace commands, if this process has one open.
HWND FindOwnPopup();
