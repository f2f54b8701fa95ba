/*
 * Turns the top rows of either the target surface or this process's interlace popup into colours
 * that a sampler can hash and compare. OpenHostReads picks the source by place. Each Capture then
 * peeks the calling thread's queue and refills the shared pixels, which RowsHash and RowsRgb read,
 * so a capture has to come before either.
 */
#include "host_reads.h"

#include "band_reads.h"

#include "support/win32/scoped_objects.h"
#include "cable/win32/top_down_dib.h"
#include "signal/interlace_class.h"

namespace {

// Handling this thread's (empty) queue also gets what the plug-in painted
// out to the X screen.
void HandleOwnMessages()
{
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

// The rows last read, as colours, and their hash.
struct BandReads : ScreenSource {
    std::vector<Rgb> pixels;

    uint64_t RowsHash() const override { return RgbRowsHash(pixels); }
    void RowsRgb(std::vector<Rgb>* rgb) const override { *rgb = pixels; }
};

struct TargetBandReads final : BandReads {
    // Held by reference, so the display must outlive these reads.
    const HostDisplay& display;

    explicit TargetBandReads(const HostDisplay& shown) : display(shown) {}
    uint32_t Width() const override { return display.width; }

    ScreenRead Capture() override
    {
        HandleOwnMessages();
        return CopyTargetBand(display, &pixels) ? ScreenRowsRead : ScreenReadFailed;
    }
};

// A memory bitmap as wide as the screen and BandRows high, into which the
// popup's rows are copied.
struct PopupBandReads final : BandReads {
    uint32_t width = uint32_t(GetSystemMetrics(SM_CXSCREEN));
    // Must stay declared before bitmap, whose initialiser sets it; declared later, its own nullptr
    // would overwrite the address. Destruction runs in reverse, so the selection ends before the
    // bitmap and the DC go.
    uint32_t* bits = nullptr;
    ScopedMemoryDc dc{CreateCompatibleDC(nullptr)};
    ScopedGdiObject bitmap{CreateTopDownDib(dc.dc, width, BandRows, &bits)};
    ScopedSelection selected{dc.dc, bitmap.object};

    uint32_t Width() const override { return width; }

    ScreenRead Capture() override
    {
        HandleOwnMessages();
        HWND popup = FindOwnPopup();
        if (popup == nullptr) {
            pixels.assign(size_t(width) * BandRows, Rgb{0, 0, 0});
            return ScreenRowsRead;
        }
        return CopyPopupBand(popup) ? ScreenRowsRead : ScreenReadFailed;
    }

    bool CopyPopupBand(HWND popup)
    {
        const ScopedWindowDc window(popup);
        // Failing here leaves pixels as the last successful read set them.
        if (window.dc == nullptr || bits == nullptr ||
            !BitBlt(dc.dc, 0, 0, int(width), int(BandRows), window.dc, 0, 0, SRCCOPY))
            return false;
        // GDI may batch the blit, so it is flushed before the bitmap's memory is read directly.
        GdiFlush();
        DibToRgb(bits, size_t(width) * BandRows, &pixels);
        return true;
    }
};

}  // namespace

std::unique_ptr<ScreenSource> OpenHostReads(const HostDisplay& display, Place place)
{
    if (place == InWindow)
        return std::unique_ptr<ScreenSource>(new PopupBandReads);
    return std::unique_ptr<ScreenSource>(new TargetBandReads(display));
}

HWND FindOwnPopup()
{
    HWND window = nullptr;
    // Passing the last match back continues the search after it, past windows of the same class
    // that belong to other processes.
    while ((window = FindWindowExA(nullptr, window, InterlaceClassName, nullptr)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return window;
    }
    return nullptr;
}
