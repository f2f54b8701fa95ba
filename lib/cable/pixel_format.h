#pragma once
// A pixel format given by its channels' masks, as DirectDraw and X describe
// one: the colour a pixel carries, and where an 8-bit level of a channel lies
// in a pixel. Both directions are worked out here alone, so that what a host
// draws and what a watcher reads of it agree on every level.
#include <stdint.h>

#include "cable/code_decoder.h"

struct PixelMasks {
    uint32_t red = 0, green = 0, blue = 0;
};

// The channel of `mask` in `pixel` as an 8-bit level. A channel of eight
// bits or more gives its top eight, so that a level put in with
// LevelInChannel comes back as it went in; a narrower one is scaled, its
// full value to 255. Zero is 0 either way; a mask of nothing gives 0.
uint8_t ChannelLevel(uint32_t pixel, uint32_t mask);

// The pixel's colour, a channel by each mask.
Rgb PixelColour(uint32_t pixel, const PixelMasks& masks);

// The bits of a pixel that carry the 8-bit `level` in the channel of `mask`:
// 255 is the channel's full value, 0 is none.
uint32_t LevelInChannel(uint8_t level, uint32_t mask);
