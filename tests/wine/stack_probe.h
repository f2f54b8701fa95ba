#pragma once
#include <stdint.h>

// Pushes count 32-bit arguments (args[0] last, so it lands first), calls
// function, and reports in *stackDelta how many bytes the callee removed
// from the stack itself: 0 for a cdecl function. Returns what it returned.
extern "C" int32_t CallWithArguments(const void* function, uint32_t count, const uint32_t* args,
                                     int32_t* stackDelta);
