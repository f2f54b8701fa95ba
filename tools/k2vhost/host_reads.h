#pragma once
// The host's own reads as a screen source (cable/screen_source.h): the top
// BandRows rows of the target surface, for the lifecycle hooks, or of the
// interlace commands' popup window, through its device context. Where this
// process has no popup open, the popup's rows are those of no popup: a black
// band of the screen's width, so that before and after an interlace call
// the rows match and the band back means the popup is gone.
//
// Each read also handles the reading thread's (empty) message queue: under
// Wine that is what gets painting out to the X screen, so these reads never
// run beside the screen watcher while it judges a call that shows there.
#include <windows.h>

#include <memory>

#include "cable/screen_source.h"
#include "judge/expectations.h"
#include "host_display.h"

// For a thread other than the caller of the plug-in, which reads the
// surface by a blit (band_reads.h).
std::unique_ptr<ScreenSource> OpenHostReads(const HostDisplay& display, Place place);

// The popup of the interlace commands, if this process has one open.
HWND FindOwnPopup();
