#pragma once
// The windows and message loops of the test hosts and programs under Wine.
#include <windows.h>

// A borderless popup over the whole screen, black where nothing is drawn, as
// a full-screen host's window is; made, not yet shown. Its class is
// registered at the first call.
HWND CreateFullScreenWindow(const char* className, const char* title, WNDPROC windowProc);

// What a host's message loop does between two calls of the plug-in: the
// plug-in handles no messages itself, and the system posts some to the
// thread whenever a window comes and goes.
void HandleMessages();
// The same for this long, waiting for messages in between.
void HandleMessagesFor(DWORD milliseconds);
