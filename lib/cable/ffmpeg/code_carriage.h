#pragma once
// Whether an input's pixels can carry a code row by row. The code is ten
// rows of solid colour, its colour changing every two rows, and the
// equipment reads each row's colour: a pixel format carries it when every
// row keeps colours of its own, or shares them with one neighbour at most
// (4:2:0's pairs of rows, which the code's even edges never straddle). One
// that keeps no colour (grey), shares it among more rows (4:1:0), holds a
// palette its encoder chose, or a mosaic of one colour a pixel, does not.
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

// Why frames of `format` cannot carry a code, with what would; empty when
// they can, or when FFmpeg does not know the format.
std::string WhyNoCodeIsCarried(AVPixelFormat format);
