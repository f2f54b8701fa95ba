#include "judge/timeline.h"

#include <windows.h>

#include "cable/image_file.h"
#include "support/win32/folders.h"
#include "support/win32/scoped_objects.h"
#include "cable/win32/top_down_dib.h"

namespace {

enum : uint32_t {
    Margin = 8,
    LabelHeight = 18,
    BandWidth = 640,  // every band is scaled to this width
    RowHeight = 7,    // each row of a band becomes this many rows of the picture
    RowNumbersWidth = 24,
    PictureWidth = Margin + RowNumbersWidth + BandWidth + Margin,
};
const COLORREF Background = RGB(40, 40, 40);

uint32_t HeightOf(const TimelineBand& band)
{
    return LabelHeight + band.rows * RowHeight + Margin;
}

void PutText(HDC dc, int x, int y, const std::string& text, COLORREF colour)
{
    SetTextColor(dc, colour);
    TextOutA(dc, x, y, text.c_str(), int(text.size()));
}

// The band's rows, stretched across BandWidth, each RowHeight high with a
// line of the background under it, so that two rows of one colour still show
// as two.
void DrawBand(uint32_t* bits, uint32_t top, const TimelineBand& band)
{
    for (uint32_t row = 0; row < band.rows; ++row) {
        for (uint32_t x = 0; x < BandWidth; ++x) {
            const Rgb pixel = band.pixels[size_t(row) * band.width + size_t(x) * band.width / BandWidth];
            const uint32_t value = uint32_t(pixel.red) << 16 | uint32_t(pixel.green) << 8 | pixel.blue;
            for (uint32_t y = 0; y + 1 < RowHeight; ++y)
                bits[size_t(top + row * RowHeight + y) * PictureWidth + Margin + RowNumbersWidth + x] = value;
        }
    }
}

void DrawRowNumbers(HDC dc, uint32_t top, uint32_t rows)
{
    for (uint32_t row = 0; row < rows; row += 5)
        PutText(dc, Margin, int(top + row * RowHeight), std::to_string(row), RGB(160, 160, 160));
}

}  // namespace

// The picture drawn with GDI in a DIB section, and its pixels taken out of it.
bool DrawTimeline(const std::string& title, const std::vector<TimelineBand>& bands, RgbImage* image)
{
    uint32_t height = Margin + LabelHeight + Margin;
    for (const TimelineBand& band : bands)
        height += HeightOf(band);

    uint32_t* bits = nullptr;
    const ScopedMemoryDc memory(CreateCompatibleDC(nullptr));
    HDC dc = memory.dc;
    const ScopedGdiObject bitmap(CreateTopDownDib(dc, PictureWidth, height, &bits));
    if (bitmap.object == nullptr)
        return false;
    const ScopedSelection selectedBitmap(dc, bitmap.object);
    const ScopedSelection selectedFont(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (size_t i = 0; i < size_t(PictureWidth) * height; ++i)
        bits[i] = Background;  // grey: the same value in either byte order
    SetBkMode(dc, TRANSPARENT);

    PutText(dc, Margin, Margin, title, RGB(255, 255, 255));
    uint32_t top = Margin + LabelHeight + Margin;
    for (const TimelineBand& band : bands) {
        PutText(dc, Margin, int(top), band.label, RGB(230, 230, 230));
        GdiFlush();
        DrawBand(bits, top + LabelHeight, band);
        DrawRowNumbers(dc, top + LabelHeight, band.rows);
        top += HeightOf(band);
    }
    GdiFlush();
    image->width = PictureWidth;
    image->height = height;
    DibToRgb(bits, size_t(PictureWidth) * height, &image->pixels);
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
