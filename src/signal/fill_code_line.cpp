/*
 * Turns a code into one-pixel rows of solid colour: PaintCodeLines pairs each row's rectangle with
 * its palette colour, and FillCodeLine paints it.
 */
#include "signal/fill_code_line.h"

#include "signal/mode_codes.h"
#include "signal/result_codes.h"

int32_t FillCodeLine(DcHandle dc, const CodeRect& rect, ColorRef color, uint32_t bitsPerPixel)
{
    const BrushDesc desc = {BrushSolid, color, 0};
    BrushHandle brush = PlatformCreateBrushIndirect(&desc);
    int32_t result = ErrFourBitDepth;
    if (bitsPerPixel != 4) {
        PlatformFillRect(dc, &rect, brush);
        result = ResultOk;
    }
    // Reached on a refusal too, since the brush is made before the depth is checked.
    PlatformDeleteObject(brush);
    return result;
}

CodeRect RowRect(uint32_t row, uint32_t width)
{
    // Right and bottom lie just outside the fill: row 3 at width 640 gives {0, 3, 640, 4}.
    return {0, static_cast<int32_t>(row), static_cast<int32_t>(width), static_cast<int32_t>(row + 1)};
}

int32_t PaintCodeLines(DcHandle dc, const uint32_t* code, uint32_t lineCount, uint32_t width,
                       uint32_t bitsPerPixel)
{
    int32_t result = ResultOk;
    for (uint32_t line = 0; line < lineCount && result == ResultOk; ++line)
        result = FillCodeLine(dc, RowRect(line, width), PaletteColor(code[line]), bitsPerPixel);
    return result;
}
