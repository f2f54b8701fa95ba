/*
 * Paints the picture in two layers over one block of memory: the bands' pixels go straight into a
 * DIB section's bits, then GDI writes the texts through a DC that has the same bitmap selected.
 * Both layers take their places from TimelineLabelTop, so labels and row numbers line up with the
 * rows. WriteTimeline draws first and makes folders only once there is a picture to save.
 */
#include "judge/timeline.h"

#include <windows.h>

#include "cable/image_file.h"
#include "support/win32/folders.h"
#include "support/win32/scoped_objects.h"
#include "cable/win32/top_down_dib.h"

namespace {

void PutText(HDC dc, int x, int y, const std::string& text, COLORREF colour)
{
    SetTextColor(dc, colour);
    TextOutA(dc, x, y, text.c_str(), int(text.size()));
}

void DrawRowNumbers(HDC dc, uint32_t top, uint32_t rows)
{
    // Every fifth row is numbered, 35 pixels apart, since a single row's 7 are too few for a line
    // of text.
    for (uint32_t row = 0; row < rows; row += 5)
        PutText(dc, TimelineMargin, int(top + row * TimelineRowHeight), std::to_string(row), RGB(160, 160, 160));
}

}  // namespace

// The bands drawn in a DIB section (timeline_bands.cpp), the texts over
// them with GDI, and the pixels taken out of it.
bool DrawTimeline(const std::string& title, const std::vector<TimelineBand>& bands, RgbImage* image)
{
    const uint32_t height = TimelineHeight(bands);
    uint32_t* bits = nullptr;
    const ScopedMemoryDc memory(CreateCompatibleDC(nullptr));
    HDC dc = memory.dc;
    const ScopedGdiObject bitmap(CreateTopDownDib(dc, TimelinePictureWidth, height, &bits));
    if (bitmap.object == nullptr)
        return false;
    // Locals end in reverse order, so the selections go before the bitmap: GDI does not delete one
    // still selected.
    const ScopedSelection selectedBitmap(dc, bitmap.object);
    const ScopedSelection selectedFont(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTimelineBands(bands, bits);
    SetBkMode(dc, TRANSPARENT);

    PutText(dc, TimelineMargin, TimelineMargin, title, RGB(255, 255, 255));
    for (size_t i = 0; i < bands.size(); ++i) {
        const uint32_t top = TimelineLabelTop(bands, i);
        PutText(dc, TimelineMargin, int(top), bands[i].label, RGB(230, 230, 230));
        DrawRowNumbers(dc, top + TimelineLabelHeight, bands[i].rows);
    }
    // GDI may batch its drawing; without the flush the bits could be read before the texts are in
    // them.
    GdiFlush();
    image->width = TimelinePictureWidth;
    image->height = height;
    DibToRgb(bits, size_t(TimelinePictureWidth) * height, &image->pixels);
    return true;
}

bool WriteTimeline(const std::string& path, const std::string& title, const std::vector<TimelineBand>& bands)
{
    RgbImage image;
    if (!DrawTimeline(title, bands, &image))
        return false;
    MakeFoldersFor(path);
    return SavePng(path, image);
}
