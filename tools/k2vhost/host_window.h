#pragma once
// The host's one window; its messages are handled between frames by the
// hosts' one pump.
#include <windows.h>

#include "host/message_pump.h"

// A borderless window at `place`, shown; null when it cannot be made.
HWND CreateHostWindow(const RECT& place);

