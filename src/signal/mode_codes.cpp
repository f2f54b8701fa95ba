#include "signal/mode_codes.h"

const PaletteEntry CodePalette[PaletteSize] = {
    {0, 0, 0, 0},        // black
    {255, 0, 0, 0},      // red
    {0, 255, 0, 0},      // green
    {255, 255, 0, 0},    // yellow
    {255, 255, 255, 0},  // white
    {0, 0, 255, 0},      // blue
    {0, 255, 255, 0},    // cyan
};

// The codes share their first eight lines; lines 8 and 9 tell them apart.
const uint32_t StartCode[CodeLineCount] = {1, 1, 2, 2, 3, 3, 3, 3, 2, 2};
const uint32_t InterlaceCode[CodeLineCount] = {1, 1, 2, 2, 3, 3, 3, 3, 1, 1};
const uint32_t StopCode[CodeLineCount] = {1, 1, 2, 2, 3, 3, 3, 3, 0, 0};

ColorRef PaletteColor(uint32_t index)
{
    const PaletteEntry& entry = CodePalette[index];
    return entry.red | entry.green << 8 | entry.blue << 16;
}
