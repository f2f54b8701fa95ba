#include "test_picture.h"

#include <string.h>

#include "host_display.h"
#include "surface_format.h"

namespace {

// Each 8-bit level of a channel as it lies in a pixel of the format, worked
// out once per frame rather than once per pixel of a whole screen.
struct ChannelLevels {
    uint32_t packed[256];
};

void LevelsOf(uint32_t mask, ChannelLevels* levels)
{
    for (uint32_t level = 0; level < 256; ++level)
        levels->packed[level] = LevelInChannel(uint8_t(level), mask);
}

}  // namespace

void DrawTestPicture(const DDPIXELFORMAT& format, uint8_t* bytes, int32_t pitch, uint32_t width, uint32_t height,
                     uint32_t frame, uint32_t fromRow)
{
    const uint32_t step = BytesPerPixel(format);
    ChannelLevels red, green, blue;
    LevelsOf(format.dwRBitMask, &red);
    LevelsOf(format.dwGBitMask, &green);
    LevelsOf(format.dwBBitMask, &blue);
    for (uint32_t y = fromRow; y < height; ++y) {
        const uint32_t moved = y < BandRows ? 0 : frame;
        uint8_t* row = bytes + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = red.packed[(x + moved * 8) & 0xFF] | green.packed[(x / 2 + y + moved * 4) & 0xFF] |
                                   blue.packed[(255 - x / 3 + y / 2) & 0xFF];
            memcpy(row + size_t(x) * step, &pixel, step);
        }
    }
}
