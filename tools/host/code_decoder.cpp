/*
 * Finds out which mode code the top ten rows of a picture carry. DecodeBand narrows the question
 * in steps: every row must be solid, the rows must not all be alike, and only then are their pure
 * colours compared with KnownCodes. Closeness between pixels decides the first two steps, while
 * the on/off level of each channel decides the last, so a solid row can still have no pure colour.
 */
#include "code_decoder.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

// The colours the equipment tells apart: each channel fully off or fully on,
// numbered red << 2 | green << 1 | blue.
enum Colour { Black, Blue, Green, Cyan, Red, Magenta, Yellow, White, NotPure };

// Indexed by Colour, so the order must follow that enum. NotPure has no entry and must be ruled
// out first.
const char* const ColourNames[] = {"black", "blue", "green", "cyan", "red", "magenta", "yellow", "white"};

struct KnownCode {
    SeenCode code;
    Colour rows[EquipmentCodeRows];
};

// The codes share their first eight rows; the last two alone tell them apart.
const KnownCode KnownCodes[] = {
    {SeenStartCode, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Green, Green}},
    {SeenInterlaceCode, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Red, Red}},
    {SeenStopCode, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Black, Black}},
};

// A screenshot from a 16-bit display or a lossy path shifts levels a little;
// anything in the outer quarters of a channel counts as off or on.
enum : int { OffBelow = 64, OnAbove = 191, SameWithin = 24 };

// Levels up to 64 give 0, levels from 191 give 1, and those between give -1 for undecided.
int ChannelBit(uint8_t level)
{
    if (level <= OffBelow)
        return 0;
    if (level >= OnAbove)
        return 1;
    return -1;
}

Colour ColourOf(Rgb pixel)
{
    const int red = ChannelBit(pixel.red), green = ChannelBit(pixel.green), blue = ChannelBit(pixel.blue);
    if (red < 0 || green < 0 || blue < 0)
        return NotPure;
    // Red 250, green 200 and blue 10 give the bits 1, 1, 0, which is 6, Yellow.
    return static_cast<Colour>(red << 2 | green << 1 | blue);
}

bool Near(Rgb a, Rgb b)
{
    return abs(a.red - b.red) <= SameWithin && abs(a.green - b.green) <= SameWithin &&
           abs(a.blue - b.blue) <= SameWithin;
}

bool RowIsSolid(const Rgb* row, uint32_t width)
{
    // Compares with the first pixel, not the neighbour, so a slow gradient cannot pass as solid.
    for (uint32_t x = 1; x < width; ++x)
        if (!Near(row[x], row[0]))
            return false;
    return true;
}

std::string NameOf(Rgb pixel)
{
    const Colour colour = ColourOf(pixel);
    if (colour != NotPure)
        return ColourNames[colour];
    // Exactly room for "#rrggbb" and the terminator.
    char hex[8];
    snprintf(hex, sizeof(hex), "#%02x%02x%02x", pixel.red, pixel.green, pixel.blue);
    return hex;
}

}  // namespace

Decoded DecodeBand(const Rgb* pixels, uint32_t width, uint32_t rows)
{
    Decoded decoded;
    if (width == 0 || rows < EquipmentCodeRows)
        return decoded;

    Rgb first[EquipmentCodeRows];
    bool oneColour = true;
    for (uint32_t y = 0; y < EquipmentCodeRows; ++y) {
        const Rgb* row = pixels + size_t(y) * width;
        if (!RowIsSolid(row, width))
            return decoded;
        first[y] = row[0];
        oneColour = oneColour && Near(first[y], first[0]);
    }
    if (oneColour)
        return decoded;

    for (const KnownCode& known : KnownCodes) {
        uint32_t y = 0;
        // NotPure is in no table row, so an undecided colour ends the match there.
        while (y < EquipmentCodeRows && ColourOf(first[y]) == known.rows[y])
            ++y;
        if (y == EquipmentCodeRows) {
            decoded.code = known.code;
            return decoded;
        }
    }
    decoded.code = SeenUnknown;
    for (uint32_t y = 0; y < EquipmentCodeRows; ++y)
        decoded.colours += (y ? " " : "") + NameOf(first[y]);
    return decoded;
}

const char* SeenCodeName(SeenCode code)
{
    switch (code) {
    case SeenStartCode: return "StartCode";
    case SeenInterlaceCode: return "InterlaceCode";
    case SeenStopCode: return "StopCode";
    case SeenUnknown: return "unknown";
    default: return "nothing";
    }
}
