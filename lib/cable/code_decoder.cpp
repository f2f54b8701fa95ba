#include "cable/code_decoder.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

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
// A code scaled by 1.05 may give edges a little nearer: 1.03 is read as a
// factor.
enum : uint32_t { LeastScalePercent = 103, MostScalePercent = 303, ScaledLines = 4 };
// The most an unreadable band's edges can give: its first line to the band's end.
enum : uint32_t { MostUnreadablePercent = 100 * CableBandRows };
const uint32_t LineEdges[ScaledLines - 1] = {2, 4, 8};
// How far an edge may lie from where s puts it, in band rows: about half a
// row, as a filter's blend and a lossy path's levels leave it. An edge with
// no blend between its two lines (the nearest row's filter) lies on a whole
// row, anywhere within half a row of where s puts it, and a lossy path's
// levels may put it a little further.
const double EdgeWithin = 0.5, HardEdgeWithin = 0.65;

// A run of rows each of one palette colour in every pixel: [from, to).
struct Line {
    Colour colour;
    uint32_t from, to;
};

// Each row of the band as the scaled reading sees it, from its top down to
// the first row that is neither one palette colour in every pixel nor one
// blend across its width.
struct BandRows {
    Colour colours[CableBandRows];  // the palette colour of every pixel, or NotPure
    Rgb means[CableBandRows];
    uint32_t count = 0;
    bool pairUnread = false;  // read in pairs: the rows end where a pair could not be read
};

// The lines of those rows; blends lie between two lines. At most ScaledLines.
struct ScaledBand {
    Line lines[ScaledLines];
    uint32_t count = 0;
    Rgb colours[CableBandRows];  // each row's mean
    uint32_t end = 0;            // the rows up to there are of one colour or one blend
    bool pairUnread = false;     // and there a pair of rows sharing chroma is no blend of a code's lines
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

BandRows ReadRows(const Rgb* pixels, uint32_t width, uint32_t rows)
{
    BandRows band;
    const uint32_t read = rows < CableBandRows ? rows : uint32_t(CableBandRows);
    for (; band.count < read; ++band.count) {
        const Rgb* row = pixels + size_t(band.count) * width;
        const Colour colour = RowColour(row, width);
        if (colour == NotPure && !OneBlend(row, width))
            break;
        band.colours[band.count] = colour;
        band.means[band.count] = MeanOf(row, width);
    }
    return band;
}

ScaledBand LinesOf(const BandRows& rows)
{
    ScaledBand band;
    band.pairUnread = rows.pairUnread;
    for (; band.end < rows.count; ++band.end) {
        const Colour colour = rows.colours[band.end];
        band.colours[band.end] = rows.means[band.end];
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

// No row about the edge between lines a and b holds a share of both, by
// its luma: an edge the nearest row's filter left.
bool IsHardEdge(const ScaledBand& band, const Line& a, const Line& b)
{
    const double within = 0.1;
    for (uint32_t y = a.to - 1; y <= b.from; ++y) {
        const double share = ShareOf(band.colours[y], a.colour, b.colour);
        if (share > within && share < 1 - within)
            return false;
    }
    return true;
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
    if (IsCodesStart(band) && beforeTheEnd && band.pairUnread)
        return Format("rows %.0f and %.0f share their colour and blend no two lines of a code, inside the code",
                      band.end, band.end + 1);
    if (IsCodesStart(band) && beforeTheEnd)
        return Format("row %.0f is not one colour across the width, inside the code", band.end);
    std::string colours;
    for (uint32_t i = 0; i < band.count; ++i)
        colours += (i ? ", " : "") + std::string(ColourNames[band.lines[i].colour]);
    return "its lines, " + colours + ", are no code's: lines missing or run together";
}

// Empty when every pair of lines holds only blends of the two between them;
// else why not, of the first row that is none.
std::string FirstStray(const ScaledBand& band)
{
    for (uint32_t i = 0; i + 1 < band.count; ++i) {
        const std::string stray = StrayBetween(band, band.lines[i], band.lines[i + 1]);
        if (!stray.empty())
            return stray;
    }
    return "";
}

// The code's last line ends where the factor puts it, or higher by no more
// than what lies below it blends into its lower rows. Where rows share
// chroma in pairs, the pair that holds the line's last row and the first row
// below it may show neither: a line that ends at a pair's start may end a
// row higher still.
bool LastLineShort(const Line& last, double scale, bool pairs)
{
    const double shortBy = (scale + 1) / 2 + (pairs && last.to % 2 == 0 ? 1 : 0);
    return last.to < scale * EquipmentCodeRows - shortBy;
}

// The factor, in percent, that puts the edges between the first three lines,
// at code rows 2 and 4, nearest where they are.
uint32_t FirstEdgesPercent(const ScaledBand& band)
{
    const double first = EdgeBetween(band, band.lines[0], band.lines[1]);
    const double second = EdgeBetween(band, band.lines[1], band.lines[2]);
    return uint32_t(lround(100 * (LineEdges[0] * first + LineEdges[1] * second) /
                           (LineEdges[0] * LineEdges[0] + LineEdges[1] * LineEdges[1])));
}

// False when the lines are no scaled code and carry no sign of one: the top
// line no taller than the code's own and edges that give no factor of 1.03
// or more. Otherwise the code, or unreadable, named with the factor where
// its edges give one.
bool ReadScaledLines(const ScaledBand& band, uint32_t rows, bool pairs, Decoded* decoded)
{
    if (band.count == 0 || band.lines[0].colour != Red || band.lines[0].from != 0)
        return false;
    // More red rows than the code's own two: nothing but a scaled code shows that.
    const bool taller = band.lines[0].to > 2;
    const Line* lines = band.lines;
    if (band.count < ScaledLines || !IsCodesStart(band)) {
        // The code's first three lines, red, green and yellow, show the factor by their two edges.
        const uint32_t percent = band.count == ScaledLines - 1 && IsCodesStart(band) ? FirstEdgesPercent(band) : 0;
        if (!taller && percent < LeastScalePercent)
            return false;
        decoded->scalePercent = percent >= LeastScalePercent ? percent : 0;
        const std::string stray = FirstStray(band);
        return Unreadable(stray.empty() ? WhyNoCodesLines(band, rows) : stray, decoded);
    }
    double edges[ScaledLines - 1];
    for (uint32_t i = 0; i + 1 < ScaledLines; ++i)
        edges[i] = EdgeBetween(band, lines[i], lines[i + 1]);
    const double scale = FitScale(edges);
    const uint32_t percent = uint32_t(lround(scale * 100));
    if (!taller && percent < LeastScalePercent)
        return false;
    // From here the band shows its factor, and names it whatever it is read as.
    decoded->scalePercent = percent >= LeastScalePercent ? percent : 0;
    const std::string stray = FirstStray(band);
    if (!stray.empty())
        return Unreadable(stray, decoded);
    for (uint32_t i = 0; i + 1 < ScaledLines; ++i) {
        const bool hard = IsHardEdge(band, lines[i], lines[i + 1]);
        if (fabs(edges[i] - scale * LineEdges[i]) > (hard ? HardEdgeWithin : EdgeWithin))
            return Unreadable(Format("its lines are not of one height: edges at rows %.1f, %.1f and %.1f",
                                     edges[0], edges[1], edges[2]),
                              decoded);
        if (lines[i + 1].from - lines[i].to > scale + 1)
            return Unreadable(Format("rows %.0f to %.0f blur two lines together", lines[i].to, lines[i + 1].from - 1),
                              decoded);
    }
    if (percent > MostScalePercent)
        return Unreadable("past the 3x it reads", decoded);
    const KnownCode* known = CodeEndingIn(lines[3].colour);
    if (known == nullptr)
        return Unreadable(std::string("its last line is ") + ColourNames[lines[3].colour], decoded);
    if (LastLineShort(lines[3], scale, pairs))
        return Unreadable(Format(lines[3].to == rows
                                     ? "the band ends at row %.0f, inside the code's last line (to row %.1f)"
                                     : "its last line ends at row %.0f, short of row %.1f",
                                 lines[3].to, scale * EquipmentCodeRows),
                          decoded);
    decoded->code = known->code;
    return true;
}

// Rows whose chroma is shared in pairs. A 4:2:0 frame codes colour once for
// each pair of rows, counted from its top, and luma for every row; converted
// by the nearest chroma sample (band_converter.h), the two rows of a pair
// take the pair's colour, each with its own luma: they differ by one amount
// in every channel, but where one is held at 0 or 255. About an edge such a
// row shows a colour that is no blend of the lines beside it (a yellow row's
// blue raised by the black below it, a green one's red by the red above it),
// while the pair together is still the blend of its two rows' own colours.
// Such a pair is read again as those two rows: the two lines of a code whose
// blend the pair is, each row holding of them the share its luma gives.

// Levels this near 0 or 255 may be held there.
enum : int { HeldWithin = 8 };

bool Held(int level)
{
    return level < HeldWithin || level > 255 - HeldWithin;
}

// How much lighter row a is than row b, in every channel: by the channels
// held at neither end where there are some, else by their luma.
double LighterBy(Rgb a, Rgb b)
{
    int sum = 0, told = 0;
    for (int channel = 0; channel < 3; ++channel)
        if (!Held(Channel(a, channel)) && !Held(Channel(b, channel)))
            sum += Channel(a, channel) - Channel(b, channel), ++told;
    return told ? double(sum) / told : double(Luma(a) - Luma(b)) / 1000;
}

struct Levels {
    double channel[3];
};

// Row a's levels as they were before a channel was held at 0 or 255, from
// row b's and the pair's offset; false when the two differ by more than one
// offset.
bool Unheld(Rgb a, Rgb b, double lighterBy, Levels* levels)
{
    for (int channel = 0; channel < 3; ++channel) {
        const int level = Channel(a, channel);
        const double fromB = Channel(b, channel) + lighterBy;
        const bool heldLow = level < HeldWithin && fromB < level, heldHigh = level > 255 - HeldWithin && fromB > level;
        if (!heldLow && !heldHigh && !Held(Channel(b, channel)) && fabs(fromB - level) > SameWithin)
            return false;
        levels->channel[channel] = heldLow || heldHigh ? fromB : level;
    }
    return true;
}

// The colours a code's neighbouring lines have, each pair once.
const Colour CodeEdges[][2] = {{Red, Green}, {Green, Yellow}, {Yellow, Red}, {Yellow, Black}};

// The share of b in a blend of a and b nearest the levels, and how far the
// levels lie from that blend at most, on any channel.
double NearestBlend(const Levels& levels, Colour a, Colour b, double* share)
{
    const Rgb from = FullLevels(a), to = FullLevels(b);
    double along = 0, squares = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const double span = Channel(to, channel) - Channel(from, channel);
        along += (levels.channel[channel] - Channel(from, channel)) * span;
        squares += span * span;
    }
    *share = std::min(1.0, std::max(0.0, along / squares));
    double farthest = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const double blend = Channel(from, channel) + *share * (Channel(to, channel) - Channel(from, channel));
        farthest = std::max(farthest, fabs(levels.channel[channel] - blend));
    }
    return farthest;
}

uint8_t Level(double level)
{
    return uint8_t(lround(std::min(255.0, std::max(0.0, level))));
}

// The weights of a matrix's luma, red, green and blue. Two rows of a pair
// differ by their luma in every channel, whatever the matrix; how much of
// their lines each holds is told by the matrix's own weights: by those of
// BT.601 (what a frame that names none is converted by) a BT.709 frame's
// rows (an HD capture's) across the edge between green and yellow read some
// 0.15 from their own shares, enough to take a nearest row's edge for a
// blended one.
struct LumaWeights {
    double red, green, blue;
};
const LumaWeights Bt601 = {0.299, 0.587, 0.114}, Bt709 = {0.2126, 0.7152, 0.0722};

double LumaBy(const LumaWeights& weights, double red, double green, double blue)
{
    return weights.red * red + weights.green * green + weights.blue * blue;
}

// The row's own colour: the blend of a and b its luma gives.
void OwnColour(const Levels& levels, Colour a, Colour b, const LumaWeights& weights, BandRows* band, uint32_t y)
{
    const Rgb from = FullLevels(a), to = FullLevels(b);
    const double luma = LumaBy(weights, levels.channel[0], levels.channel[1], levels.channel[2]);
    const double fromLuma = LumaBy(weights, from.red, from.green, from.blue);
    const double toLuma = LumaBy(weights, to.red, to.green, to.blue);
    const double share = std::min(1.0, std::max(0.0, (luma - fromLuma) / (toLuma - fromLuma)));
    Rgb own;
    for (int channel = 0; channel < 3; ++channel) {
        const double level = Channel(from, channel) + share * (Channel(to, channel) - Channel(from, channel));
        (channel == 0 ? own.red : channel == 1 ? own.green : own.blue) = Level(level);
    }
    band->means[y] = own;
    band->colours[y] = ColourOf(own);
}

// Which lines a pair of rows may lie between: those of the line above it,
// or of the line the rows above lead to. A pair's colour alone does not
// tell: half red and half green is half yellow and half black.
struct LinesAbout {
    Colour above = Red;  // a code's top line
    Colour towards = NotPure;

    bool Allow(const Colour edge[2]) const
    {
        return edge[0] == above || edge[1] == above || (towards != NotPure && (edge[0] == towards || edge[1] == towards));
    }

    // After a pair read as a blend of the edge's lines, its lower row `lower`.
    void Passed(const Colour edge[2], Colour lower)
    {
        if (lower != NotPure) {
            above = lower, towards = NotPure;
            return;
        }
        if (edge[0] != above && edge[1] != above)
            above = towards;
        towards = edge[0] == above ? edge[1] : edge[0];
    }
};

// The pair of rows y and y + 1 as their own colours; false when they share
// no chroma, or are the blend of no code's neighbouring lines about them.
bool ReadPair(BandRows* band, uint32_t y, const LumaWeights& weights, LinesAbout* about)
{
    const Rgb top = band->means[y], bottom = band->means[y + 1];
    const double lighterBy = LighterBy(top, bottom);
    Levels a, b, pair;
    if (!Unheld(top, bottom, lighterBy, &a) || !Unheld(bottom, top, -lighterBy, &b))
        return false;
    for (int channel = 0; channel < 3; ++channel)
        pair.channel[channel] = (a.channel[channel] + b.channel[channel]) / 2;
    const Colour* best = nullptr;
    double nearest = BlendWithin, share = 0;
    for (const Colour* edge : CodeEdges) {
        const double farthest = NearestBlend(pair, edge[0], edge[1], &share);
        if (about->Allow(edge) && farthest <= nearest)
            nearest = farthest, best = edge;
    }
    if (best == nullptr)
        return false;
    OwnColour(a, best[0], best[1], weights, band, y);
    OwnColour(b, best[0], best[1], weights, band, y + 1);
    about->Passed(best, band->colours[y + 1]);
    return true;
}

// The rows, with every pair that is not of one palette colour read as its
// own two rows, down to the first pair that is no code's blend: that pair
// and the rows below it are read no further. False when no pair was read
// anew.
bool ReadPairs(const BandRows& seen, const LumaWeights& weights, BandRows* paired)
{
    *paired = seen;
    bool changed = false;
    LinesAbout about;
    for (uint32_t y = 0; y + 1 < seen.count; y += 2) {
        if (seen.colours[y] != NotPure && seen.colours[y] == seen.colours[y + 1]) {
            about.above = seen.colours[y], about.towards = NotPure;
            continue;
        }
        if (!ReadPair(paired, y, weights, &about)) {
            paired->count = y;
            paired->pairUnread = true;
            break;
        }
        changed = true;
    }
    return changed;
}

// False when the rows are no scaled code and carry no sign of one.
// Otherwise the code, or unreadable: read as they are, or else as rows whose
// chroma is shared in pairs, by the luma of BT.601 or else of BT.709.
bool ReadScaledCode(const Rgb* pixels, uint32_t width, uint32_t rows, Decoded* decoded)
{
    const BandRows seen = ReadRows(pixels, width, rows);
    Decoded asSeen;
    const bool shown = ReadScaledLines(LinesOf(seen), rows, false, &asSeen);
    if (shown && IsModeCode(asSeen.code)) {
        *decoded = asSeen;
        return true;
    }
    Decoded firstPairs;
    bool pairsShown = false;
    for (const LumaWeights& weights : {Bt601, Bt709}) {
        BandRows paired;
        Decoded asPairs;
        if (!ReadPairs(seen, weights, &paired) || !ReadScaledLines(LinesOf(paired), rows, true, &asPairs))
            continue;
        if (IsModeCode(asPairs.code)) {
            *decoded = asPairs;
            return true;
        }
        if (!pairsShown)
            firstPairs = asPairs, pairsShown = true;
    }
    *decoded = shown || !pairsShown ? asSeen : firstPairs;
    return shown || pairsShown;
}

// On the cable: a scaled code, or what the strict reading found.
// At its own height on the cable, a code's rows each of its palette colour in
// every pixel: a lossy path may spread a row's pixels further than the
// screen's rows are ever spread (MJPEG or H.264 4:2:0 over a moving picture,
// whose colour blocks take in rows 8 and 9), but not out of their colour.
bool ReadCodeByItsColours(const Rgb* pixels, uint32_t width, Decoded* decoded)
{
    for (const KnownCode& known : KnownCodes) {
        uint32_t y = 0;
        while (y < EquipmentCodeRows && RowColour(pixels + size_t(y) * width, width) == known.rows[y])
            ++y;
        if (y == EquipmentCodeRows) {
            decoded->code = known.code;
            return true;
        }
    }
    return false;
}

Decoded OnTheCableOr(const Decoded& strict, const Rgb* pixels, uint32_t width, uint32_t rows)
{
    Decoded onTheCable;
    if (ReadScaledCode(pixels, width, rows, &onTheCable) || ReadCodeByItsColours(pixels, width, &onTheCable))
        return onTheCable;
    return strict;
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

// "scaled 1.41x: its last line is blue", or the reason alone, as logs wrote
// it before an unreadable band named its factor ("scaled 3.5x, past the 3x
// it reads" among them).
bool ReadUnreadable(const std::string& text, Decoded* decoded)
{
    const char prefix[] = "scaled ";
    const size_t colon = text.find("x: ");
    decoded->reason = text;
    if (text.compare(0, sizeof(prefix) - 1, prefix) != 0 || colon == std::string::npos)
        return !text.empty();
    const std::string scale = text.substr(sizeof(prefix) - 1, colon + 1 - (sizeof(prefix) - 1));
    char* end = nullptr;
    const double factor = strtod(scale.c_str(), &end);
    const std::string reason = text.substr(colon + 3);
    if (end == scale.c_str() || end[0] != 'x' || end[1] != '\0' || !(factor * 100 >= LeastScalePercent - 0.5) ||
        !(factor * 100 < MostUnreadablePercent) || fabs(factor * 100 - lround(factor * 100)) > 1e-6 ||
        reason.empty() || ScaleText(uint32_t(lround(factor * 100))) != scale)
        return !text.empty();
    decoded->scalePercent = uint32_t(lround(factor * 100));
    decoded->reason = reason;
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
    // as a scaled code first, then as the code by each row's palette colour.
    // Rows solid only inside their ends are a stretched code or none.
    if (place == OnTheCable &&
        (ReadScaledCode(pixels, width, rows, &decoded) || ReadCodeByItsColours(pixels, width, &decoded)))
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
    if (decoded.code == SeenUnreadable && decoded.scalePercent != 0)
        return text + " scaled " + ScaleText(decoded.scalePercent) + ": " + decoded.reason;
    if (decoded.code == SeenUnreadable)
        return text + " " + decoded.reason;
    if (decoded.scalePercent != 0)
        return text + " scaled " + ScaleText(decoded.scalePercent);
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
        return ReadUnreadable(rest, decoded);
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
