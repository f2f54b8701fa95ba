#pragma once
// fullscreen-lost, the one run with a second thread: the window's messages
// handled on this thread while a drawing thread makes the call, and a second
// program (k2v_mode_changer) changing the display mode 300 ms into the hold,
// which loses the host's surfaces there (Wine marks them lost on the thread
// that handles the window's WM_DISPLAYCHANGE). Then the host sets its mode
// again, restores its surfaces and its picture and makes the same call once
// more, printed as next_call_start and next_call_end.
#include "host_display.h"
#include "plugin_library.h"

// 0 when the surfaces were lost, the mode changer did its part and they were
// restored; 2 otherwise.
int RunWithModeChange(const PluginLibrary& plugin, Display* display, const char* name);
