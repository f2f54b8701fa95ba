#pragma once
#include <stdint.h>

// Shows a code in a topmost popup across the top of the primary screen:
// rows 0 to lineCount - 1 carry the code, as many rows below them are black,
// in physical pixels where the system scales windows for DPI. The calling
// thread's DPI context is its own again on return. Only slot 0 can be
// signalled.
int32_t SignalInWindow(uint32_t slot, const uint32_t* code, uint32_t lineCount, uint32_t holdMs);
