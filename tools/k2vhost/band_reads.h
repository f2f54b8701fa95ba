#pragma once
// The target's band, its top BandRows rows, as the host reads it from the
// surface's memory.
#include <stdint.h>

#include <vector>

#include "cable/code_decoder.h"
#include "host_display.h"

// The band's bytes, BandRows whole rows of the target, pitch included.
bool ReadBandBytes(const HostDisplay& display, std::vector<uint8_t>* bytes);
// The same bytes as colours, BandRows rows of the target's width.
std::vector<Rgb> BandColours(const HostDisplay& display, const std::vector<uint8_t>& bytes);

// For a thread other than the caller of the plug-in: copies the band with a
// blit, which never leaves the target locked between DirectDraw calls (a
// lock held across calls would make the plug-in's own locks fail), and
// returns its colours. False while the surface is busy.
bool CopyTargetBand(const HostDisplay& display, std::vector<Rgb>* pixels);
