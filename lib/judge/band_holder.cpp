#include "judge/band_holder.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

// A row of one colour within a lossy path's shift of levels, as the decoder
// reads a solid row.
enum : int { SameWithin = 24 };

bool Near(Rgb a, Rgb b)
{
    return abs(a.red - b.red) <= SameWithin && abs(a.green - b.green) <= SameWithin &&
           abs(a.blue - b.blue) <= SameWithin;
}

bool RowAllNear(const Rgb* row, uint32_t width, Rgb colour)
{
    for (uint32_t x = 0; x < width; ++x)
        if (!Near(row[x], colour))
            return false;
    return true;
}

bool SameRow(const Rgb* a, const Rgb* b, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x)
        if (a[x].red != b[x].red || a[x].green != b[x].green || a[x].blue != b[x].blue)
            return false;
    return true;
}

int Level(uint8_t channel)
{
    return channel <= 64 ? 0 : channel >= 191 ? 1 : -1;
}

// The colours the equipment tells apart by name, others as hex.
std::string ColourName(Rgb colour)
{
    static const char* const Names[] = {"black", "blue", "green", "cyan", "red", "magenta", "yellow", "white"};
    const int red = Level(colour.red), green = Level(colour.green), blue = Level(colour.blue);
    if (red >= 0 && green >= 0 && blue >= 0)
        return Names[red << 2 | green << 1 | blue];
    char hex[8];
    snprintf(hex, sizeof(hex), "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return hex;
}

// "row 3", "rows 0-9".
std::string RowsText(uint32_t first, uint32_t last)
{
    char text[32];
    if (first == last)
        snprintf(text, sizeof(text), "row %u", unsigned(first));
    else
        snprintf(text, sizeof(text), "rows %u-%u", unsigned(first), unsigned(last));
    return text;
}

// What each of the code's rows holds after the call.
enum RowHolds { RowAsBefore, RowFilled, RowOfOneColour, RowOfNeither };

struct RowsAfter {
    std::vector<RowHolds> holds;
    uint32_t asBefore = 0, filled = 0;
    bool oneColourAcross = true;  // every row one colour, and the same colour: not the fill, not the picture
    Rgb colour = {0, 0, 0};
};

RowsAfter ReadRows(const std::vector<Rgb>& before, const std::vector<Rgb>& after, uint32_t width, uint32_t rows,
                   Rgb fill)
{
    RowsAfter read;
    read.colour = after[0];
    for (uint32_t y = 0; y < rows; ++y) {
        const Rgb* row = after.data() + size_t(y) * width;
        RowHolds holds = RowOfNeither;
        if (SameRow(row, before.data() + size_t(y) * width, width))
            holds = RowAsBefore;
        else if (RowAllNear(row, width, fill))
            holds = RowFilled;
        else if (RowAllNear(row, width, row[0]))
            holds = RowOfOneColour;
        read.holds.push_back(holds);
        read.asBefore += holds == RowAsBefore ? 1 : 0;
        read.filled += holds == RowFilled ? 1 : 0;
        read.oneColourAcross = read.oneColourAcross && holds == RowOfOneColour && Near(row[0], read.colour);
    }
    return read;
}

// The rows in runs of one kind, or of either of two: "rows 0-3, row 7".
std::string RowsHolding(const RowsAfter& read, RowHolds kind, RowHolds orKind)
{
    const auto holds = [&](uint32_t y) { return read.holds[y] == kind || read.holds[y] == orKind; };
    std::string text;
    for (uint32_t y = 0; y < read.holds.size(); ++y) {
        if (!holds(y) || (y > 0 && holds(y - 1)))
            continue;
        uint32_t last = y;
        while (last + 1 < read.holds.size() && holds(last + 1))
            ++last;
        text += (text.empty() ? "" : ", ") + RowsText(y, last);
    }
    return text;
}

std::string RowsHolding(const RowsAfter& read, RowHolds kind)
{
    return RowsHolding(read, kind, kind);
}

}  // namespace

BandAfter WhoseBandAfter(const std::vector<Rgb>& before, const std::vector<Rgb>& after, uint32_t width,
                         uint32_t rows, Rgb fill)
{
    BandAfter found;
    const uint32_t codeRows = rows < EquipmentCodeRows ? rows : uint32_t(EquipmentCodeRows);
    const size_t pixels = size_t(width) * rows;
    if (width == 0 || codeRows == 0 || before.size() < pixels || after.size() < pixels) {
        found.account = "its rows before or after the call were not read";
        return found;
    }
    const Decoded seen = DecodeBand(after.data(), width, rows);
    if (IsModeCode(seen.code)) {
        found.holder = HeldByThePlugin;
        found.account = std::string("the plug-in's ") + SeenCodeName(seen.code) + " still in it";
        return found;
    }
    const RowsAfter read = ReadRows(before, after, width, codeRows, fill);
    if (read.filled > 0 && read.filled + read.asBefore == codeRows) {
        found.holder = HeldByThePlugin;
        found.account = "the plug-in's fill (" + ColourName(fill) + ", its code's first colour) in " +
                        RowsHolding(read, RowFilled) +
                        (read.asBefore > 0 ? ", the host's picture as before in " + RowsHolding(read, RowAsBefore)
                                           : std::string());
    } else if (read.asBefore == codeRows) {
        found.holder = HeldByTheHost;
        found.account = "the code's rows as before the call, the rows below them changed: the host's own picture";
    } else if (read.oneColourAcross) {
        found.holder = HeldByWine;
        found.account = ColourName(read.colour) + " in " + RowsText(0, codeRows - 1) +
                        ", neither the plug-in's colours nor the host's picture, as Wine repaints the screen where no "
                        "window is (after a mode change, or once a window has gone)";
    } else {
        found.account = "neither the plug-in's colours nor the host's picture in " + RowsHolding(read, RowOfNeither, RowOfOneColour);
        if (read.asBefore > 0)
            found.account += ", the host's picture as before in " + RowsHolding(read, RowAsBefore);
    }
    return found;
}

std::string BandAfterText(const BandAfter& after)
{
    static const char* const Holders[] = {"held by the plug-in", "held by the host, not the plug-in",
                                          "held by Wine, not the plug-in", "held by no one known"};
    static_assert(sizeof(Holders) / sizeof(Holders[0]) == BandHolderCount, "a name for every holder");
    return std::string(Holders[after.holder]) + ": " + after.account;
}
