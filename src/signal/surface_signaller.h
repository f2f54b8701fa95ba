#pragma once
#include <stdint.h>

#include "platform/platform.h"

// Shows a code in the top lineCount rows of the host's target surface for
// holdMs and puts the rows' bytes back. The format surface's depth alone
// decides the refusal at 4 bits per pixel.
int32_t SignalOnSurface(HostSurface* formatSurface, HostSurface* targetSurface, const uint32_t* code,
                        uint32_t lineCount, uint32_t holdMs);
