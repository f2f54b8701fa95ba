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

// A code scaled with the whole picture, by a factor s: code row i spans band
// rows [s i, s i + s), each row solid across the whole width, and a filter
// blends the two lines about each edge into the rows near it. The edges
// between the first four lines, at code rows 2, 4 and 8, give s; the last
// line's colour gives the code, and its height, down to what lies below it,
// must be the one s makes.
enum : uint32_t { LeastScalePercent = 105, MostScalePercent = 303, ScaledLines = 4 };
const uint32_t LineEdges[ScaledLines - 1] = {2, 4, 8};
// How far an edge may lie from where s puts it, in band rows: about half a
// row, as a filter's blend and a lossy path's levels leave it.
const double EdgeWithin = 0.5;

// A run of rows each of one palette colour in every pixel: [from, to).
struct Line {
    Colour colour;
    uint32_t from, to;
};

// The lines of the band from its top down to the first row that is neither
// one palette colour nor one blend across its width; blends lie between two
// lines. At most ScaledLines.
struct ScaledBand {
    Line lines[ScaledLines];
    uint32_t count = 0;
    Rgb colours[CableBandRows];  // each row's mean
    uint32_t end = 0;            // the rows up to there are of one colour or one blend
};

Colour RowColour(const Rgb* row, uint32_t width)
{
    const Colour colour = ColourOf(row[0]);
    for (uint32_t x = 1; x < width && colour != NotPure; ++x)
        if (ColourOf(row[x]) != colour)
            return NotPure;
    return colour;
}

// A blend row's pixels may differ further than a solid row's: a lossy path
// codes colour at half the rows, and an edge's mix is where it errs most.
enum : int { BlendWithin = 2 * SameWithin };

bool OneBlend(const Rgb* row, uint32_t width)
{
    for (uint32_t x = 1; x < width; ++x)
        if (abs(row[x].red - row[0].red) > BlendWithin || abs(row[x].green - row[0].green) > BlendWithin ||
            abs(row[x].blue - row[0].blue) > BlendWithin)
            return false;
    return true;
}

Rgb MeanOf(const Rgb* row, uint32_t width)
{
    uint64_t red = 0, green = 0, blue = 0;
    for (uint32_t x = 0; x < width; ++x)
        red += row[x].red, green += row[x].green, blue += row[x].blue;
    return {uint8_t(red / width), uint8_t(green / width), uint8_t(blue / width)};
}

ScaledBand ReadLines(const Rgb* pixels, uint32_t width, uint32_t rows)
{
    ScaledBand band;
    const uint32_t read = rows < CableBandRows ? rows : uint32_t(CableBandRows);
    for (; band.end < read; ++band.end) {
        const Rgb* row = pixels + size_t(band.end) * width;
        const Colour colour = RowColour(row, width);
        if (colour == NotPure && !OneBlend(row, width))
            break;
        band.colours[band.end] = MeanOf(row, width);
        if (colour == NotPure)
            continue;
        Line* last = band.count ? &band.lines[band.count - 1] : nullptr;
        if (last && last->colour == colour && last->to == band.end)
            last->to = band.end + 1;
        else if (band.count == ScaledLines)
            break;
        else
            band.lines[band.count++] = {colour, band.end, band.end + 1};
    }
    return band;
}

// A blend between two lines keeps the channels they share.
bool LiesBetween(Rgb pixel, Colour a, Colour b)
{
    for (int channel = 0; channel < 3; ++channel) {
        const int bit = ChannelBit(Channel(pixel, channel)), aBit = Channel(FullLevels(a), channel) ? 1 : 0;
        if (aBit == (Channel(FullLevels(b), channel) ? 1 : 0) && bit != aBit)
            return false;
    }
    return true;
}

int Luma(Rgb pixel)
{
    return 299 * pixel.red + 587 * pixel.green + 114 * pixel.blue;
}

// How much of b the pixel holds, 0 to 1, by its luma: every two colours of a
// code's neighbouring lines differ in it, and a lossy path keeps it for every
// row where it codes colour at half the rows.
double ShareOf(Rgb pixel, Colour a, Colour b)
{
    const int from = Luma(FullLevels(a)), to = Luma(FullLevels(b));
    const double share = double(Luma(pixel) - from) / (to - from);
    return share < 0 ? 0 : share > 1 ? 1 : share;
}

// Where the edge between lines a and b lies, in band rows: each row about it,
// from a's last to b's first, adds the share of a it holds, so that a lossy
// path's error in a line's rows counts as well as in its blends.
double EdgeBetween(const ScaledBand& band, const Line& a, const Line& b)
{
    double edge = a.to - 1;
    for (uint32_t y = a.to - 1; y <= b.from; ++y)
        edge += 1 - ShareOf(band.colours[y], a.colour, b.colour);
    return edge;
}

std::string Hex(Rgb pixel)
{
    char hex[8];
    snprintf(hex, sizeof(hex), "#%02x%02x%02x", pixel.red, pixel.green, pixel.blue);
    return hex;
}

// Empty when every row between lines a and b is a blend of the two; else why not.
std::string StrayBetween(const ScaledBand& band, const Line& a, const Line& b)
{
    for (uint32_t y = a.to; y < b.from; ++y) {
        if (LiesBetween(band.colours[y], a.colour, b.colour))
            continue;
        const std::string lines = a.colour == b.colour ? std::string("inside the ") + ColourNames[a.colour] + " line"
                                                       : std::string(", no blend of ") + ColourNames[a.colour] +
                                                             " and " + ColourNames[b.colour];
        return "row " + std::to_string(y) + " is " + Hex(band.colours[y]) + (a.colour == b.colour ? " " : "") + lines;
    }
    return "";
}

std::string Format(const char* format, double a, double b = 0, double c = 0)
{
    char text[128];
    snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

bool Unreadable(const std::string& reason, Decoded* decoded)
{
    decoded->code = SeenUnreadable;
    decoded->reason = reason;
    return true;
}

// The factor that puts the three edges nearest where they are, by least
// squares through the band's top.
double FitScale(const double edges[ScaledLines - 1])
{
    double along = 0, squares = 0;
    for (uint32_t i = 0; i < ScaledLines - 1; ++i) {
        along += LineEdges[i] * edges[i];
        squares += LineEdges[i] * LineEdges[i];
    }
    return along / squares;
}

const KnownCode* CodeEndingIn(Colour colour)
{
    for (const KnownCode& known : KnownCodes)
        if (known.rows[EquipmentCodeRows - 1] == colour)
            return &known;
    return nullptr;
}

bool IsCodesStart(const ScaledBand& band)
{
    const Colour start[] = {Red, Green, Yellow};
    for (uint32_t i = 0; i < band.count && i < 3; ++i)
        if (band.lines[i].colour != start[i])
            return false;
    return true;
}

// Why the band holds fewer than four lines, or four that are not a code's.
// Where the first edge puts the code's end, the band ending before it ends
// inside the code.
std::string WhyNoCodesLines(const ScaledBand& band, uint32_t rows)
{
    const bool beforeTheEnd =
        band.count >= 2 && band.end < 5 * EdgeBetween(band, band.lines[0], band.lines[1]) - 1;
    if (IsCodesStart(band) && beforeTheEnd && band.end == rows)
        return Format("the band ends at row %.0f, inside the code", band.end);
    if (IsCodesStart(band) && beforeTheEnd)
        return Format("row %.0f is not one colour across the width, inside the code", band.end);
    std::string colours;
    for (uint32_t i = 0; i < band.count; ++i)
        colours += (i ? ", " : "") + std::string(ColourNames[band.lines[i].colour]);
    return "its lines, " + colours + ", are no code's: lines missing or run together";
}

// False when the rows are no scaled code and carry no sign of one: the top
// line no taller than the code's own. Otherwise the code, or unreadable.
bool ReadScaledCode(const Rgb* pixels, uint32_t width, uint32_t rows, Decoded* decoded)
{
    const ScaledBand band = ReadLines(pixels, width, rows);
    if (band.count == 0 || band.lines[0].colour != Red || band.lines[0].from != 0)
        return false;
    // More red rows than the code's own two: nothing but a scaled code shows that.
    bool taller = band.lines[0].to > 2;
    const Line* lines = band.lines;
    for (uint32_t i = 0; i + 1 < band.count; ++i) {
        const std::string stray = StrayBetween(band, lines[i], lines[i + 1]);
        if (!stray.empty())
            return taller && Unreadable(stray, decoded);
    }
    if (band.count < ScaledLines || !IsCodesStart(band))
        return taller && Unreadable(WhyNoCodesLines(band, rows), decoded);
    double edges[ScaledLines - 1];
    for (uint32_t i = 0; i + 1 < ScaledLines; ++i)
        edges[i] = EdgeBetween(band, lines[i], lines[i + 1]);
    const double scale = FitScale(edges);
    const uint32_t percent = uint32_t(lround(scale * 100));
    if (!taller && percent < LeastScalePercent)
        return false;
    for (uint32_t i = 0; i + 1 < ScaledLines; ++i) {
        if (fabs(edges[i] - scale * LineEdges[i]) > EdgeWithin)
            return Unreadable(Format("its lines are not of one height: edges at rows %.1f, %.1f and %.1f",
                                     edges[0], edges[1], edges[2]),
                              decoded);
        if (lines[i + 1].from - lines[i].to > scale + 1)
            return Unreadable(Format("rows %.0f to %.0f blur two lines together", lines[i].to, lines[i + 1].from - 1),
                              decoded);
    }
    if (percent > MostScalePercent)
        return Unreadable("scaled " + ScaleText(percent) + ", past the 3x it reads", decoded);
    const KnownCode* known = CodeEndingIn(lines[3].colour);
    if (known == nullptr)
        return Unreadable(std::string("its last line is ") + ColourNames[lines[3].colour], decoded);
    // What lies below the code may blend into its last line's lower rows.
    const double end = scale * EquipmentCodeRows, shortBy = (scale + 1) / 2;
    if (lines[3].to < end - shortBy)
        return Unreadable(Format(lines[3].to == rows
                                     ? "the band ends at row %.0f, inside the code's last line (to row %.1f)"
                                     : "its last line ends at row %.0f, short of row %.1f",
                                 lines[3].to, end),
                          decoded);
    decoded->code = known->code;
    decoded->scalePercent = percent;
    return true;
}

// On the cable: a scaled code, or what the strict reading found.
Decoded OnTheCableOr(const Decoded& strict, const Rgb* pixels, uint32_t width, uint32_t rows)
{
    Decoded scaled;
    return ReadScaledCode(pixels, width, rows, &scaled) ? scaled : strict;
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

// "scaled 1.35x", after a code's name.
bool ReadScaled(const std::string& text, Decoded* decoded)
{
    const char prefix[] = "scaled ";
    if (decoded->code == SeenNothing || text.compare(0, sizeof(prefix) - 1, prefix) != 0)
        return false;
    const std::string scale = text.substr(sizeof(prefix) - 1);
    char* end = nullptr;
    const double factor = strtod(scale.c_str(), &end);
    if (end == scale.c_str() || end[0] != 'x' || end[1] != '\0' || !(factor * 100 >= LeastScalePercent - 0.5) ||
        !(factor * 100 < MostScalePercent + 0.5) || fabs(factor * 100 - lround(factor * 100)) > 1e-6)
        return false;
    decoded->scalePercent = uint32_t(lround(factor * 100));
    return true;
}

}  // namespace

Decoded DecodeBand(const Rgb* pixels, uint32_t width, uint32_t rows, BandPlace place)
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
            return place == OnTheCable ? OnTheCableOr(decoded, pixels, width, rows) : decoded;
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
    // On the cable the whole picture may have been scaled: the rows are read
    // as a scaled code first. Rows solid only inside their ends are a
    // stretched code or none.
    if (place == OnTheCable && ReadScaledCode(pixels, width, rows, &decoded))
        return decoded;
    if (FindStretchedCode(pixels, width, rows, &decoded) || !wholeWidth)
        return decoded;
    decoded.code = SeenUnknown;
    for (uint32_t y = 0; y < EquipmentCodeRows; ++y)
        decoded.colours += (y ? " " : "") + NameOf(first[y]);
    return decoded;
}

bool CodeRowColour(SeenCode code, uint32_t row, Rgb* colour)
{
    for (const KnownCode& known : KnownCodes)
        if (known.code == code && row < EquipmentCodeRows) {
            *colour = FullLevels(known.rows[row]);
            return true;
        }
    return false;
}

bool SameDecoded(const Decoded& a, const Decoded& b)
{
    const bool stretched = a.code == SeenStretched;
    return a.code == b.code && a.colours == b.colours && a.stretchedCode == b.stretchedCode &&
           (!stretched || a.scalePercent == b.scalePercent) && a.reason == b.reason;
}

std::string DecodedText(const Decoded& decoded)
{
    std::string text = SeenCodeName(decoded.code);
    if (decoded.code == SeenStretched)
        return text + " " + SeenCodeName(decoded.stretchedCode) + " " + ScaleText(decoded.scalePercent);
    if (decoded.scalePercent != 0)
        return text + " scaled " + ScaleText(decoded.scalePercent);
    if (decoded.code == SeenUnreadable)
        return text + " " + decoded.reason;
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
    SeenCode code = SeenNothing;
    if (!FindSeenCode(name, &code))
        return false;
    switch (code) {
    case SeenStretched:
        return ReadStretched(rest, decoded);
    case SeenUnreadable:
        decoded->code = SeenUnreadable;
        decoded->reason = rest;
        return !rest.empty();
    case SeenUnknown:
        decoded->code = SeenUnknown;
        decoded->colours = rest;
        return true;
    default:
        decoded->code = code;
        return rest.empty() || ReadScaled(rest, decoded);
    }
}

std::string StretchDiagnosis(const Decoded& decoded)
{
    return std::string(SeenCodeName(decoded.stretchedCode)) + " stretched " + ScaleText(decoded.scalePercent) +
           ": the host's window is scaled for DPI";
}

std::string ScaleDiagnosis(const Decoded& decoded)
{
    return std::string(SeenCodeName(decoded.code)) + " scaled " + ScaleText(decoded.scalePercent) +
           ": the picture is scaled between the host and the cable";
}
