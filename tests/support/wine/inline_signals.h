#pragma once
// The floors of the two signallers: the same Win32 and DirectDraw calls that
// each makes, in the same order and with the same arguments, written out in
// one function with nothing of the plug-in around them. The hold is the wait
// that the plug-in makes under Wine.
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

// Describe, lock, copy out, unlock, one device context with the code rows,
// release, hold, a second device context with the band fill, lock, copy
// back, unlock, free. False when a lock fails.
bool InlineSurfaceSignal(IDirectDrawSurface* format, IDirectDrawSurface* target, const COLORREF* colors,
                         uint32_t lineCount, uint32_t holdMs);

// Registers the baseline's own popup class, once, as the plug-in registers
// its class at its first signal.
bool RegisterInlineWindowClass();
// Create, show, update, the code rows and as many black rows, hold, black
// fill, release, close. False when no window was made.
bool InlineWindowSignal(const COLORREF* colors, uint32_t lineCount, uint32_t holdMs);
