#pragma once
// The watcher's calibration: the host paints rows of its own, with GDI,
// over its window, each pattern stamped with its time, so that a test can
// check what the screen watcher reads against what was painted.
#include <windows.h>

void PaintKnownRows(HWND window);
