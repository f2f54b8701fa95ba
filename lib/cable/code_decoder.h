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
    // were scaled to, 0 when they are the equipment's own.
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
// one factor puts them, within half a row, and the last line as tall as that
// factor makes it, down to what lies below it. Such rows are the code, with
// the factor in scalePercent. Rows whose red top line is taller than the
// code's own, or whose edges give a factor of 1.05 or more, but that fail any
// of those rules are unreadable, with the rule they fail; other rows read as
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
// "unreadable" followed by the reason.
std::string DecodedText(const Decoded& decoded);
// The reverse, from the words of such a text joined by single spaces; false
// when they are none of those.
bool ReadDecodedText(const std::string& text, Decoded* decoded);

// What a stretched code says about the host, in a line:
// "StartCode stretched 1.5x: the host's window is scaled for DPI".
std::string StretchDiagnosis(const Decoded& decoded);

// What a scaled code says about the path to the cable, in a line:
// "StartCode scaled 1.35x: the picture is scaled between the host and the
// cable".
std::string ScaleDiagnosis(const Decoded& decoded);
