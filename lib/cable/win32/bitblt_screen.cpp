#include "cable/win32/bitblt_screen.h"

#include <windows.h>

#include "cable/win32/top_down_dib.h"
#include "support/win32/scoped_objects.h"

namespace {

// The screen's device context, and a DIB section to copy into, released
// with it.
struct BitBltCapture {
    uint32_t width, rows;
    uint32_t* bits = nullptr;
    ScopedWindowDc screen{nullptr};
    ScopedMemoryDc memory{CreateCompatibleDC(screen.dc)};
    ScopedGdiObject bitmap{CreateTopDownDib(memory.dc, width, rows, &bits)};
    ScopedSelection selected{memory.dc, bitmap.object};

    BitBltCapture(uint32_t screenWidth, uint32_t screenRows) : width(screenWidth), rows(screenRows) {}
    bool Usable() const { return width != 0 && screen.dc != nullptr && memory.dc != nullptr && bits != nullptr; }
};

struct BitBltScreen final : ScreenSource {
    uint32_t rows = 0;
    std::unique_ptr<BitBltCapture> capture;
    std::vector<Rgb> pixels;

    uint32_t Width() const override { return capture->Usable() ? capture->width : 0; }
    ScreenRead Capture() override;
    uint64_t RowsHash() const override { return RgbRowsHash(pixels); }
    void RowsRgb(std::vector<Rgb>* rgb) const override { *rgb = pixels; }

    // The one for the old mode goes before the new one is made.
    void Open()
    {
        capture.reset();
        capture.reset(new BitBltCapture(uint32_t(GetSystemMetrics(SM_CXSCREEN)), rows));
    }
};

// A host that takes the screen full screen may change its mode.
ScreenRead BitBltScreen::Capture()
{
    if (uint32_t(GetSystemMetrics(SM_CXSCREEN)) != capture->width)
        Open();
    if (!capture->Usable() || !BitBlt(capture->memory.dc, 0, 0, int(capture->width), int(rows), capture->screen.dc,
                                      0, 0, SRCCOPY))
        return ScreenReadFailed;
    GdiFlush();
    DibToRgb(capture->bits, size_t(capture->width) * rows, &pixels);
    return ScreenRowsRead;
}

}  // namespace

std::unique_ptr<ScreenSource> OpenBitBltScreen(uint32_t rows)
{
    std::unique_ptr<BitBltScreen> screen(new BitBltScreen);
    screen->rows = rows;
    screen->Open();
    return std::unique_ptr<ScreenSource>(screen.release());
}
