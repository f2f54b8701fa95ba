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

// The picture's layout: the title, then each band under its label, its rows
// numbered on its left. The same in both trees; only the texts need the
// system (GDI, in the Windows tree).
enum : uint32_t {
    TimelineMargin = 8,
    TimelineLabelHeight = 18,
    TimelineBandWidth = 640,  // every band is scaled to this width
    TimelineRowHeight = 7,    // each row of a band becomes this many rows of the picture, the last the background
    TimelineRowNumbersWidth = 24,
    TimelineBandLeft = TimelineMargin + TimelineRowNumbersWidth,
    TimelinePictureWidth = TimelineBandLeft + TimelineBandWidth + TimelineMargin,
    TimelineBackground = 0x282828,  // grey: the same value in either byte order
};

// The picture's height, and where the label of band `index` is; its rows
// start TimelineLabelHeight below.
uint32_t TimelineHeight(const std::vector<TimelineBand>& bands);
uint32_t TimelineLabelTop(const std::vector<TimelineBand>& bands, size_t index);
// The picture without its texts, as 0x00RRGGBB pixels, TimelinePictureWidth
// by TimelineHeight(bands), top row first: the background and each band's
// rows in their places.
void DrawTimelineBands(const std::vector<TimelineBand>& bands, uint32_t* bits);

// The picture as an image: the title at its top, then the bands. False if
// the system cannot draw it.
bool DrawTimeline(const std::string& title, const std::vector<TimelineBand>& bands, RgbImage* image);
// Writes a PNG; makes the folders on the way. False if it cannot be written.
bool WriteTimeline(const std::string& path, const std::string& title, const std::vector<TimelineBand>& bands);
