#pragma once
// The windows of the test hosts and programs under Wine; their messages
// are handled by the hosts' one pump.
#include <windows.h>

#include "host/message_pump.h"

// A borderless popup over the whole screen, black where nothing is drawn, as
// a full-screen host's window is; made, not yet shown. Its class is
// registered at the first call.
HWND CreateFullScreenWindow(const char* className, const char* title, WNDPROC windowProc);

