#pragma once
// The display equipment's side: which mode code the top rows of a picture
// carry. It knows the codes from its own table, not from the plug-in's, so a
// plug-in that paints a wrong colour is seen to do so.
#include <stdint.h>

#include <string>

#include "model/seen_code.h"

struct Rgb {
    uint8_t red, green, blue;
};

// The same pixel, channel for channel; rows of them compare as vectors.
inline bool operator==(Rgb a, Rgb b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator!=(Rgb a, Rgb b)
{
    return !(a == b);
}

enum : uint32_t {
    EquipmentCodeRows = 10,
    // The rows a code stretched to twice its height takes: the most the
    // decoder reads on the screen, and so the rows every watch of a screen
    // and every host captures.
    StretchedCodeRows = 20,
    // The rows a code scaled by three takes, and two more to see its last
    // line end beneath a filter's blur: the most the decoder reads on the
    // cable, and so the rows a watch of an FFmpeg input captures.
    CableBandRows = 32,
};

struct Decoded {
    SeenCode code = SeenNothing;
    std::string colours;  // SeenUnknown: the ten rows' colours, top first
    SeenCode stretchedCode = SeenNothing;  // SeenStretched: the code, stretched
    // SeenStretched: to this much of its height. A code: the height its rows
    // were scaled to, 0 when they are the equipment's own. SeenUnreadable:
    // the factor its edges give, 0 when they give none.
    uint32_t scalePercent = 0;
    std::string reason;  // SeenUnreadable: why, in a few words
};

// Where a band is read. On the screen, as the system drew it, nothing has
// scaled the picture yet: a code drawn taller is a host's window stretched
// for DPI. On the cable, from a capture device or a recording of one, the
// graphics card may have scaled the whole picture to its output's mode, and
// the capture the picture again; a code drawn taller across the whole width
// cannot be told from one so scaled, and the equipment reads it as the code.
enum BandPlace { OnTheScreen, OnTheCable };

// pixels: at least `rows` rows of `width` pixels, top row first.
//
// A code is ten rows, each of one solid colour across the whole width. Rows
// that are not solid (a picture) or ten rows of a single colour (a plain area,
// or a band blacked or filled out) carry no code. Solid rows that match none
// of the codes are a stretched code when they and the rows below them, up to
// StretchedCodeRows where there are so many, show a code stretched by one of
// the scale factors of a scaled desktop (125, 150, 175 or 200 %), solid but
// for up to two pixels at each end, where a stretched window's edge may blur
// or fall short of the screen's.
//
// On the cable, the rows are first read as a code the graphics card or the
// capture scaled with the whole picture, by any factor from 1.05 to 3 down
// the picture (across it the rows are solid and show no factor): lines each
// of one palette colour in every pixel, the rows between two lines blends of
// them across the whole width, the edges between the first four lines where
// one factor puts them, within half a row (an edge no filter blended, left
// on a whole row by the nearest row's filter, within 0.65), and the last
// line as tall as that factor makes it, down to what lies below it. Each
// edge is found by the rows' luma, which every format keeps for every row.
// Such rows are the code, with the factor in scalePercent.
//
// A 4:2:0 path codes colour once for each pair of rows from the picture's
// top; converted by the nearest chroma sample, the two rows of a pair take
// the pair's colour, each with its own luma (they differ by one amount in
// every channel, but where one is held at 0 or 255), and a row about an edge
// shows a colour that is no blend of its lines. Rows that fail as they are
// are read again so: each pair not of one palette colour is taken for the
// blend of the two lines of a code about it (of the line above it, or the
// one the rows above lead to) that the pair's own mean is, within twice the
// solid rows' tolerance once each channel held at 0 or 255 is given back its
// level from the other row, and each of its rows for the share of those two
// lines its luma gives (by BT.601's weights, or else by BT.709's: how the
// pair's luma splits between its rows depends on the matrix, the pair's
// mean does not). The rows so read must pass every rule above, but
// that the last line may end a row higher when it ends at a pair's start,
// the pair below it holding it and the picture. Reading down stops at the
// first pair that is no such blend.
//
// Rows whose red top line is taller than the code's own, or whose edges give
// a factor of 1.03 or more (those between the first four lines, or between
// the first three where they are a code's red, green and yellow), but that
// fail every reading are unreadable, with the rule they fail and that
// factor. Ten rows each of a code's palette colour in every pixel, the code
// at its own height through a lossy path, are the code. Other rows read as
// they do on the screen.
Decoded DecodeBand(const Rgb* pixels, uint32_t width, uint32_t rows, BandPlace place = OnTheScreen);

// The colour of row `row` (0 to 9) of a mode code, at full levels, as the
// equipment's table has it; false for no mode code or a row past the code.
bool CodeRowColour(SeenCode code, uint32_t row, Rgb* colour);

// A code read at another scale is the same code: the factor is the path's,
// and a lossy path's frames may give one hold factors a hundredth apart. A
// stretched code by another factor is another.
bool SameDecoded(const Decoded& a, const Decoded& b);

// How logs write a band: "StartCode", "StartCode scaled 1.35x", "nothing",
// "unknown" followed by the colours, "stretched StartCode 1.5x", or
// "unreadable" followed by the reason, after its factor where it has one
// ("unreadable scaled 1.41x: its last line is blue").
std::string DecodedText(const Decoded& decoded);
// The reverse, from the words of such a text joined by single spaces; false
// when they are none of those. An unreadable band's text without a factor
// as the decoder writes one is all reason, as logs wrote it before
// ("unreadable scaled 3.5x, past the 3x it reads").
bool ReadDecodedText(const std::string& text, Decoded* decoded);

// What a stretched code says about the host, in a line:
// "StartCode stretched 1.5x: the host's window is scaled for DPI".
std::string StretchDiagnosis(const Decoded& decoded);

// What a scaled code says about the path to the cable, in a line:
// "StartCode scaled 1.35x: the picture is scaled between the host and the
// cable".
std::string ScaleDiagnosis(const Decoded& decoded);
