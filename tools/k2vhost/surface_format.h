#pragma once
// A DirectDraw surface's pixels: how many bytes each takes, and rows of them
// as colours.
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

#include <vector>

#include "cable/code_decoder.h"
#include "cable/pixel_format.h"

uint32_t BytesPerPixel(const DDPIXELFORMAT& format);
PixelMasks MasksOf(const DDPIXELFORMAT& format);

// `rows` rows of `width` pixels from `bytes`, `pitch` bytes apart, as colours.
std::vector<Rgb> RowsToColours(const DDPIXELFORMAT& format, const uint8_t* bytes, int32_t pitch, uint32_t width,
                               uint32_t rows);
