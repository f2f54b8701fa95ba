#pragma once
// The host's test picture: diagonal bands that drift a little with every
// frame below the top rows, which stay as they are, so that the screen's
// band after a call can be compared with the band before it. No row is ever
// of one colour, so the picture itself never reads as a code.
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

// Draws frame `frame` of the picture into a surface's memory, from row
// `fromRow` down.
void DrawTestPicture(const DDPIXELFORMAT& format, uint8_t* bytes, int32_t pitch, uint32_t width, uint32_t height,
                     uint32_t frame, uint32_t fromRow);
