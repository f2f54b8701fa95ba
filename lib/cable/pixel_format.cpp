/*
 * Converts between a channel's bits in a pixel and an 8-bit level, each way finding the channel's
 * shift and width from its mask.
 */
#include "cable/pixel_format.h"

namespace {

struct ChannelPlace {
    uint32_t shift = 0, bits = 0;
};

// Where the mask's bits start and how many there are; a mask is one run.
ChannelPlace PlaceOf(uint32_t mask)
{
    ChannelPlace place;
    if (mask == 0)
        return place;
    // Ends only because a zero mask has already returned.
    while (!(mask >> place.shift & 1))
        ++place.shift;
    // The bound comes first: a mask reaching bit 31 would otherwise be shifted by 32, which is
    // undefined.
    while (place.shift + place.bits < 32 && mask >> (place.shift + place.bits) & 1)
        ++place.bits;
    return place;
}

}  // namespace

uint8_t ChannelLevel(uint32_t pixel, uint32_t mask)
{
    const ChannelPlace place = PlaceOf(mask);
    if (place.bits == 0)
        return 0;
    const uint32_t value = (pixel & mask) >> place.shift;
    if (place.bits >= 8)
        return uint8_t(value >> (place.bits - 8));
    // Rounds down: 16 of five bits gives 16 * 255 / 31 = 131.
    return uint8_t(value * 255 / ((1u << place.bits) - 1));
}

Rgb PixelColour(uint32_t pixel, const PixelMasks& masks)
{
    return {ChannelLevel(pixel, masks.red), ChannelLevel(pixel, masks.green), ChannelLevel(pixel, masks.blue)};
}

uint32_t LevelInChannel(uint8_t level, uint32_t mask)
{
    const ChannelPlace place = PlaceOf(mask);
    if (place.bits == 0)
        return 0;
    const uint64_t top = mask >> place.shift;
    // The product needs 64 bits for wide masks; level 128 under 0xF800 gives 15, placed as 0x7800.
    return uint32_t(uint64_t(level) * top / 255) << place.shift & mask;
}
