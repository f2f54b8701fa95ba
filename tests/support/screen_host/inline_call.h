#pragma once
// A painting call's steps made inline with its code and hold and no plug-in
// call: the benchmark's floor.
#include <ddraw.h>
#include <stdint.h>

// The same steps as the call's signal, on the same surface, with nothing of
// the plug-in: 0 when they ran, 1 when a step failed, -1 for no such call.
// The popup's class is registered at the first, as the plug-in registers its
// own at its first signal.
int32_t CallInline(const char* name, IDirectDrawSurface* primary);
