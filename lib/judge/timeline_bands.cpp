/*
 * Lays the picture out and fills its pixels by arithmetic alone, with no system calls. Heights add
 * up from the top, so a band's place depends on the row counts of those before it. The caller's
 * buffer must hold TimelinePictureWidth * TimelineHeight(bands) values.
 */
#include "judge/timeline.h"

namespace {

uint32_t HeightOf(const TimelineBand& band)
{
    return TimelineLabelHeight + band.rows * TimelineRowHeight + TimelineMargin;
}

}  // namespace

uint32_t TimelineHeight(const std::vector<TimelineBand>& bands)
{
    // With no bands the height is 8 + 18 + 8 = 34; a band of 5 rows adds 18 + 35 + 8 = 61, making
    // 95.
    uint32_t height = TimelineMargin + TimelineLabelHeight + TimelineMargin;
    for (const TimelineBand& band : bands)
        height += HeightOf(band);
    return height;
}

uint32_t TimelineLabelTop(const std::vector<TimelineBand>& bands, size_t index)
{
    uint32_t top = TimelineMargin + TimelineLabelHeight + TimelineMargin;
    for (size_t i = 0; i < index; ++i)
        top += HeightOf(bands[i]);
    return top;
}

// The band's rows, stretched across TimelineBandWidth, each TimelineRowHeight
// high with a line of the background under it, so that two rows of one
// colour still show as two.
void DrawTimelineBand(uint32_t* bits, uint32_t top, const TimelineBand& band)
{
    for (uint32_t row = 0; row < band.rows; ++row) {
        for (uint32_t x = 0; x < TimelineBandWidth; ++x) {
            // Nearest column to the left, without blending: at width 1920, x = 1 reads column 3
            // and x = 639 column 1917.
            const Rgb pixel = band.pixels[size_t(row) * band.width + size_t(x) * band.width / TimelineBandWidth];
            const uint32_t value = uint32_t(pixel.red) << 16 | uint32_t(pixel.green) << 8 | pixel.blue;
            for (uint32_t y = 0; y + 1 < TimelineRowHeight; ++y)
                bits[size_t(top + row * TimelineRowHeight + y) * TimelinePictureWidth + TimelineBandLeft + x] = value;
        }
    }
}

void DrawTimelineBands(const std::vector<TimelineBand>& bands, uint32_t* bits)
{
    const size_t count = size_t(TimelinePictureWidth) * TimelineHeight(bands);
    // The background goes in first, because DrawTimelineBand leaves margins and separator lines
    // untouched.
    for (size_t i = 0; i < count; ++i)
        bits[i] = TimelineBackground;
    for (size_t i = 0; i < bands.size(); ++i)
        DrawTimelineBand(bits, TimelineLabelTop(bands, i) + TimelineLabelHeight, bands[i]);
}
