#pragma once
// A 32-bit DIB section with its top row first, into which GDI copies rows of
// the screen, of a window or of a picture being drawn, and its pixels as
// colours.
#include <windows.h>

#include <stdint.h>

#include <vector>

#include "cable/code_decoder.h"

// Null when it cannot be made; else `bits` points at width x height pixels,
// 0x00RRGGBB each.
HBITMAP CreateTopDownDib(HDC dc, uint32_t width, uint32_t height, uint32_t** bits);

// `count` of those pixels as colours.
void DibToRgb(const uint32_t* bits, size_t count, std::vector<Rgb>* pixels);
