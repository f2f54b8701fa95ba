#pragma once
#include <stdint.h>

#include "platform/platform.h"

// Paints one rectangle in one solid colour with a brush of its own, or
// refuses at 4 bits per pixel (ErrFourBitDepth), where no code can be shown.
int32_t FillCodeLine(DcHandle dc, const CodeRect& rect, ColorRef color, uint32_t bitsPerPixel);

// Paints lines 0 to lineCount - 1 of a code, row i in the colour of code[i],
// and stops at the first line that is refused.
int32_t PaintCodeLines(DcHandle dc, const uint32_t* code, uint32_t lineCount, uint32_t width,
                       uint32_t bitsPerPixel);

CodeRect RowRect(uint32_t row, uint32_t width);
