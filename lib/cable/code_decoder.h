#pragma once
// The display equipment's side: which mode code the top rows of a picture
// carry. It knows the codes from its own table, not from the plug-in's, so a
// plug-in that paints a wrong colour is seen to do so.
#include <stdint.h>

#include <string>

// SeenStretched: a code drawn taller than its ten rows, as the system draws
// the window of a host that is not DPI aware on a scaled desktop. The
// equipment cannot read it, so it is never the code.
enum SeenCode { SeenNothing, SeenStartCode, SeenInterlaceCode, SeenStopCode, SeenUnknown, SeenStretched };

struct Rgb {
    uint8_t red, green, blue;
};

enum : uint32_t {
    EquipmentCodeRows = 10,
    // The rows a code stretched to twice its height takes: the most the
    // decoder reads, and so the rows every watch and host captures.
    StretchedCodeRows = 20,
};

struct Decoded {
    SeenCode code = SeenNothing;
    std::string colours;  // SeenUnknown: the ten rows' colours, top first
    SeenCode stretchedCode = SeenNothing;  // SeenStretched: the code, stretched
    uint32_t scalePercent = 0;             // SeenStretched: to this much of its height
};

// pixels: at least `rows` rows of `width` pixels, top row first.
//
// A code is ten rows, each of one solid colour across the whole width. Rows
// that are not solid (a picture) or ten rows of a single colour (a plain area,
// or a band blacked or filled out) carry no code. Solid rows that match none
// of the codes are a stretched code when they and the rows below them, up to
// StretchedCodeRows where there are so many, show a code stretched by one of
// the scale factors of a scaled desktop (125, 150, 175 or 200 %), solid but
// for up to two pixels at each end, where a stretched window's edge may blur
// or fall short of the screen's; otherwise they are an unknown code.
Decoded DecodeBand(const Rgb* pixels, uint32_t width, uint32_t rows);

const char* SeenCodeName(SeenCode code);
bool SameDecoded(const Decoded& a, const Decoded& b);

// How logs write a band: "StartCode", "nothing", "unknown" followed by the
// colours, or "stretched StartCode 1.5x".
std::string DecodedText(const Decoded& decoded);
// The reverse, from the words of such a text joined by single spaces; false
// when they are none of those.
bool ReadDecodedText(const std::string& text, Decoded* decoded);

// What a stretched code says about the host, in a line:
// "StartCode stretched 1.5x: the host's window is scaled for DPI".
std::string StretchDiagnosis(const Decoded& decoded);
