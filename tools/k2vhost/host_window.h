#pragma once
// The host's one window, and the handling of its messages between frames.
#include <windows.h>

// A borderless window at `place`, shown; null when it cannot be made.
HWND CreateHostWindow(const RECT& place);

// Handles every message waiting in this thread's queue.
void HandleMessages();
