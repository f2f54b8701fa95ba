#include "cable/code_decoder.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// The colours the equipment tells apart: each channel fully off or fully on,
// numbered red << 2 | green << 1 | blue.
enum Colour { Black, Blue, Green, Cyan, Red, Magenta, Yellow, White, NotPure };

const char* const ColourNames[] = {"black", "blue", "green", "cyan", "red", "magenta", "yellow", "white"};

struct KnownCode {
    SeenCode code;
    Colour rows[EquipmentCodeRows];
};

const KnownCode KnownCodes[] = {
    {SeenStartCode, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Green, Green}},
    {SeenInterlaceCode, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Red, Red}},
    {SeenStopCode, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Black, Black}},
};

// What a desktop is scaled to, in percent, in the steps the system offers.
const uint32_t ScalePercents[] = {125, 150, 175, 200};

// A screenshot from a 16-bit display or a lossy path shifts levels a little;
// anything in the outer quarters of a channel counts as off or on.
enum : int { OffBelow = 64, OnAbove = 191, SameWithin = 24 };

// A stretched window's rows may differ from their colour in up to two pixels
// at each end: its width at 96 DPI times the scale, rounded, may fall short
// of the screen's (measured on Wine 10 without 3D at 150 %: 533 pixels drawn
// 799 wide on a screen 800 wide), and its edge may blend with what lies
// beside it (Wine 10 with OpenGL: the first column at 83 %).
enum : uint32_t { StretchedEdge = 2 };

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
    return static_cast<Colour>(red << 2 | green << 1 | blue);
}

bool Near(Rgb a, Rgb b)
{
    return abs(a.red - b.red) <= SameWithin && abs(a.green - b.green) <= SameWithin &&
           abs(a.blue - b.blue) <= SameWithin;
}

bool RowIsSolid(const Rgb* row, uint32_t width)
{
    for (uint32_t x = 1; x < width; ++x)
        if (!Near(row[x], row[0]))
            return false;
    return true;
}

// Where a stretched window's row is read: inside the pixels its ends may blur.
uint32_t InnerFrom(uint32_t width)
{
    return width > 2 * StretchedEdge ? uint32_t(StretchedEdge) : 0;
}

bool SolidInside(const Rgb* row, uint32_t width)
{
    return RowIsSolid(row + InnerFrom(width), width - 2 * InnerFrom(width));
}

std::string NameOf(Rgb pixel)
{
    const Colour colour = ColourOf(pixel);
    if (colour != NotPure)
        return ColourNames[colour];
    char hex[8];
    snprintf(hex, sizeof(hex), "#%02x%02x%02x", pixel.red, pixel.green, pixel.blue);
    return hex;
}

// A stretched code, in hundredths of a band row: band row y spans
// [100 y, 100 y + 100), and code row i, stretched to `percent` hundredths,
// spans [percent i, percent i + percent). A smoothing filter mixes the two
// code rows around an edge into the band rows near it; a band row of one of
// the colours the equipment tells apart shows a code row it covers.

// The band rows a code stretched by `percent` is judged on: those that begin
// no lower than its last row does. A filter mixes no more than the rows
// about where a band row begins and about its centre, so none of them holds
// what lies below the code.
uint32_t JudgedRows(uint32_t percent)
{
    return (EquipmentCodeRows - 1) * percent / 100 + 1;
}

bool CoversRowOf(const KnownCode& known, uint32_t percent, uint32_t y, Colour colour)
{
    for (uint32_t i = 0; i < EquipmentCodeRows; ++i)
        if (known.rows[i] == colour && percent * i < 100 * (y + 1) && percent * (i + 1) > 100 * y)
            return true;
    return false;
}

uint8_t Channel(Rgb pixel, int channel)
{
    return channel == 0 ? pixel.red : channel == 1 ? pixel.green : pixel.blue;
}

Rgb FullLevels(Colour colour)
{
    return {uint8_t(colour & Red ? 255 : 0), uint8_t(colour & Green ? 255 : 0), uint8_t(colour & Blue ? 255 : 0)};
}

// The pixel lies between a and b by the same share on every channel where
// they differ, and on a's level where they do not.
bool IsBlendOf(Rgb pixel, Colour a, Colour b)
{
    const Rgb from = FullLevels(a), to = FullLevels(b);
    int share = -1;  // of b, in 255ths
    for (int channel = 0; channel < 3; ++channel) {
        const int level = Channel(pixel, channel), fromLevel = Channel(from, channel);
        if (fromLevel == Channel(to, channel)) {
            if (abs(level - fromLevel) > SameWithin)
                return false;
            continue;
        }
        const int towards = fromLevel == 0 ? level : 255 - level;
        if (share >= 0 && abs(towards - share) > SameWithin)
            return false;
        share = towards;
    }
    return share >= 0;
}

// Blends the two code rows of an edge within half a code row of it.
bool BlendsAnEdge(const KnownCode& known, uint32_t percent, uint32_t y, Rgb pixel)
{
    for (uint32_t i = 1; i < EquipmentCodeRows; ++i) {
        const uint32_t edge = percent * i;
        if (known.rows[i - 1] != known.rows[i] && edge + percent / 2 >= 100 * y &&
            edge <= 100 * (y + 1) + percent / 2 && IsBlendOf(pixel, known.rows[i - 1], known.rows[i]))
            return true;
    }
    return false;
}

struct BandRow {
    bool solid;  // inside its ends
    Rgb colour;
};

bool ShowsStretched(const KnownCode& known, uint32_t percent, const BandRow* band, uint32_t rows)
{
    const uint32_t judged = JudgedRows(percent);
    if (judged > rows)
        return false;
    for (uint32_t y = 0; y < judged; ++y) {
        if (!band[y].solid)
            return false;
        const Colour colour = ColourOf(band[y].colour);
        if (colour != NotPure ? !CoversRowOf(known, percent, y, colour)
                              : !BlendsAnEdge(known, percent, y, band[y].colour))
            return false;
    }
    return true;
}

// Rows 0 to 9 are solid already, inside their ends at least.
bool FindStretchedCode(const Rgb* pixels, uint32_t width, uint32_t rows, Decoded* decoded)
{
    BandRow band[StretchedCodeRows];
    const uint32_t read = rows < StretchedCodeRows ? rows : StretchedCodeRows;
    for (uint32_t y = 0; y < read; ++y) {
        const Rgb* row = pixels + size_t(y) * width;
        band[y] = {y < EquipmentCodeRows || SolidInside(row, width), row[InnerFrom(width)]};
    }
    for (uint32_t percent : ScalePercents) {
        for (const KnownCode& known : KnownCodes) {
            if (ShowsStretched(known, percent, band, read)) {
                decoded->code = SeenStretched;
                decoded->stretchedCode = known.code;
                decoded->scalePercent = percent;
                return true;
            }
        }
    }
    return false;
}

std::string ScaleText(uint32_t percent)
{
    char text[16];
    snprintf(text, sizeof(text), "%gx", percent / 100.0);
    return text;
}

// "StartCode 1.5x"
bool ReadStretched(const std::string& text, Decoded* decoded)
{
    const size_t space = text.find(' ');
    if (space == std::string::npos)
        return false;
    const std::string name = text.substr(0, space), scale = text.substr(space + 1);
    char* end = nullptr;
    const double factor = strtod(scale.c_str(), &end);
    if (end == scale.c_str() || end[0] != 'x' || end[1] != '\0')
        return false;
    for (const KnownCode& known : KnownCodes) {
        for (uint32_t percent : ScalePercents) {
            if (name == SeenCodeName(known.code) && lround(factor * 100) == long(percent)) {
                decoded->code = SeenStretched;
                decoded->stretchedCode = known.code;
                decoded->scalePercent = percent;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

Decoded DecodeBand(const Rgb* pixels, uint32_t width, uint32_t rows)
{
    Decoded decoded;
    if (width == 0 || rows < EquipmentCodeRows)
        return decoded;

    Rgb first[EquipmentCodeRows];
    bool oneColour = true, wholeWidth = true;
    for (uint32_t y = 0; y < EquipmentCodeRows; ++y) {
        const Rgb* row = pixels + size_t(y) * width;
        const bool solid = RowIsSolid(row, width);
        if (!solid && !SolidInside(row, width))
            return decoded;
        wholeWidth = wholeWidth && solid;
        first[y] = row[solid ? 0 : InnerFrom(width)];
        oneColour = oneColour && Near(first[y], first[0]);
    }
    if (oneColour)
        return decoded;

    for (const KnownCode& known : KnownCodes) {
        uint32_t y = 0;
        while (y < EquipmentCodeRows && ColourOf(first[y]) == known.rows[y])
            ++y;
        if (y == EquipmentCodeRows && wholeWidth) {
            decoded.code = known.code;
            return decoded;
        }
    }
    // Rows solid only inside their ends are a stretched code or none.
    if (FindStretchedCode(pixels, width, rows, &decoded) || !wholeWidth)
        return decoded;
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
    case SeenStretched: return "stretched";
    default: return "nothing";
    }
}

bool SameDecoded(const Decoded& a, const Decoded& b)
{
    return a.code == b.code && a.colours == b.colours && a.stretchedCode == b.stretchedCode &&
           a.scalePercent == b.scalePercent;
}

std::string DecodedText(const Decoded& decoded)
{
    std::string text = SeenCodeName(decoded.code);
    if (decoded.code == SeenStretched)
        return text + " " + SeenCodeName(decoded.stretchedCode) + " " + ScaleText(decoded.scalePercent);
    if (!decoded.colours.empty())
        text += " " + decoded.colours;
    return text;
}

bool ReadDecodedText(const std::string& text, Decoded* decoded)
{
    const size_t space = text.find(' ');
    const std::string name = text.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : text.substr(space + 1);
    *decoded = Decoded();
    if (name == SeenCodeName(SeenStretched))
        return ReadStretched(rest, decoded);
    const SeenCode codes[] = {SeenNothing, SeenStartCode, SeenInterlaceCode, SeenStopCode, SeenUnknown};
    for (SeenCode code : codes) {
        if (name == SeenCodeName(code)) {
            decoded->code = code;
            decoded->colours = code == SeenUnknown ? rest : "";
            return true;
        }
    }
    return false;
}

std::string StretchDiagnosis(const Decoded& decoded)
{
    return std::string(SeenCodeName(decoded.stretchedCode)) + " stretched " + ScaleText(decoded.scalePercent) +
           ": the host's window is scaled for DPI";
}
