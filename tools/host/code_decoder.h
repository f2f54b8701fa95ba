#pragma once
// The display equipment's side: which mode code the top rows of a picture
// carry. It knows the codes from its own table, not from the plug-in's, so a
// plug-in that paints a wrong colour is seen to do so.
#include <stdint.h>

#include <string>

enum SeenCode { SeenNothing, SeenStartCode, SeenInterlaceCode, SeenStopCode, SeenUnknown };

struct Rgb {
    uint8_t red, green, blue;
};

enum : uint32_t { EquipmentCodeRows = 10 };

struct Decoded {
    SeenCode code = SeenNothing;
    std::string colours;  // SeenUnknown: the ten rows' colours, top first
};

// pixels: at least `rows` rows of `width` pixels, top row first.
//
// A code is ten rows, each of one solid colour across the whole width. Rows
// that are not solid (a picture) or ten rows of a single colour (a plain area,
// or a band blacked or filled out) carry no code; ten solid rows that match
// none of the codes are an unknown code.
Decoded DecodeBand(const Rgb* pixels, uint32_t width, uint32_t rows);

const char* SeenCodeName(SeenCode code);
