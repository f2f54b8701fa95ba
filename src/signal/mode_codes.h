#pragma once
#include <stdint.h>

#include "platform/platform.h"

// The only message the display equipment receives: ten one-pixel rows of
// palette colours across the top of the picture, held for a fixed time.

struct PaletteEntry {
    uint8_t red, green, blue, unused;
};

enum : uint32_t {
    CodeLineCount = 10,
    LongHold = 1500,  // milliseconds
    ShortHold = 500,
    PaletteSize = 7,
};

extern const PaletteEntry CodePalette[PaletteSize];
extern const uint32_t StartCode[CodeLineCount];
extern const uint32_t InterlaceCode[CodeLineCount];
extern const uint32_t StopCode[CodeLineCount];

ColorRef PaletteColor(uint32_t index);
