/*
 * Turns raw surface memory into colours: the format's bit count gives the step between pixels and
 * its masks the channels, while the pitch, not the width, leads from row to row.
 */
#include "surface_format.h"

#include <string.h>

uint32_t BytesPerPixel(const DDPIXELFORMAT& format)
{
    return format.dwRGBBitCount / 8;
}

PixelMasks MasksOf(const DDPIXELFORMAT& format)
{
    return {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask};
}

std::vector<Rgb> RowsToColours(const DDPIXELFORMAT& format, const uint8_t* bytes, int32_t pitch, uint32_t width,
                               uint32_t rows)
{
    std::vector<Rgb> pixels(size_t(width) * rows);
    const PixelMasks masks = MasksOf(format);
    const uint32_t step = BytesPerPixel(format);
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Zeroed because the copy may fill only part of it: at 24 bits, three bytes.
            uint32_t pixel = 0;
            memcpy(&pixel, bytes + size_t(y) * pitch + size_t(x) * step, step);
            pixels[size_t(y) * width + x] = PixelColour(pixel, masks);
        }
    }
    return pixels;
}
