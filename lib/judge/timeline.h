#pragma once
// The picture of a run: each captured band enlarged, so every one-pixel row
// of a code is plainly visible, under a label naming the call that made it.
#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"
#include "cable/image_file.h"

struct TimelineBand {
    std::string label;
    std::vector<Rgb> pixels;  // `rows` rows of `width`
    uint32_t width = 0;
    uint32_t rows = 0;
};

// The picture as an image: the title at its top, then the bands. False if
// the system cannot draw it.
bool DrawTimeline(const std::string& title, const std::vector<TimelineBand>& bands, RgbImage* image);
// Writes a PNG; makes the folders on the way. False if it cannot be written.
bool WriteTimeline(const std::string& path, const std::string& title, const std::vector<TimelineBand>& bands);
