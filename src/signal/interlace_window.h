#pragma once
#include <stdint.h>

#include "platform/platform.h"
#include "signal/interlace_class.h"

// The borderless topmost popup that carries the interlace commands' codes.
// Its class is registered on first use and outlives the library: a copy
// loaded later replaces it. ClassAtom is 0 until a registration succeeds.
extern uint16_t ClassAtom;
extern const char InterlaceWindowTitle[];

// Makes a window at (0, 0), as wide as the primary screen and height rows
// tall, shows it and has it painted before returning. Returns no window when
// the class cannot be registered or the window not created.
WindowHandle CreateInterlaceWindow(ModuleHandle moduleHandle, int32_t showCommand, int32_t height);

// Paints nothing itself: the rows are drawn by the signaller, and every
// paint the system asks for is only validated (the class brush erases white).
MessageResult PLATFORM_CALLBACK InterlaceWndProc(WindowHandle window, uint32_t message, MessageWParam wParam,
                                                 MessageLParam lParam);
