#pragma once
// One painting call of the built DLL, by its export's name.
#include <ddraw.h>
#include <stdint.h>

#include "plugin_library.h"

// The call, with the hooks' surfaces: the primary as format, and as target
// the primary, on the screen, or the off-screen surface. Hooks that paint
// only on an initialised slot get it first. -1 for no such call.
int32_t CallPlugin(const PluginLibrary& plugin, const char* name, IDirectDrawSurface* primary,
                   IDirectDrawSurface* target);
