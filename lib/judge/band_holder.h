#pragma once
// Whose pixels a band held after a call that did not put it back, from its
// rows as read at the call's start and at its end (a screen log's
// snapshots, or the host's own reads'): the plug-in's (its code, or its
// code's first colour, which it fills the band with before it puts the rows
// back), the host's own picture (its rows as they were, in part), or one
// colour across the band that is neither, as Wine leaves it when it repaints
// the screen after a mode change (black, or the desktop's colour). A
// verdict names the holder, so that a band the plug-in is blamed for is one
// that holds its colours.
#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"

enum BandHolder {
    HeldByThePlugin,   // its code, or its fill, in the code's rows
    HeldByTheHost,     // the code's rows as before; rows below them changed
    HeldByWine,        // one colour that is neither the plug-in's fill nor the picture
    HeldByNoneKnown,   // rows of neither, or too few to tell
    BandHolderCount
};

struct BandAfter {
    BandHolder holder = HeldByNoneKnown;
    std::string account;  // "the plug-in's fill (red) in rows 0-9", ...
};

// `before` and `after`: the band's rows, `rows` rows of `width` pixels each,
// top row first; `fill` is the first colour of the code the call was due,
// the colour the plug-in fills the band with before it restores.
BandAfter WhoseBandAfter(const std::vector<Rgb>& before, const std::vector<Rgb>& after, uint32_t width,
                         uint32_t rows, Rgb fill);

// How a row says it: "held by the plug-in: the plug-in's fill (red) in rows
// 0-9", "held by Wine, not the plug-in: black in rows 0-9, ...".
std::string BandAfterText(const BandAfter& after);
