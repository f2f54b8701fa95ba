#include "cable/win32/desktop_screen.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <memory>

#include "cable/win32/desktop_duplication.h"
#include "support/win32/dpi_awareness.h"
#include "support/win32/scoped_objects.h"
#include "cable/win32/top_down_dib.h"

enum CaptureMethod { CaptureByDuplication, CaptureByBitBlt };

// BitBlt: the screen's device context, and a DIB section to copy into,
// released with it.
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

namespace {

struct DesktopCapture final : DesktopScreen {
    CaptureMethod method = CaptureByBitBlt;
    DesktopDuplication* duplication = nullptr;
    uint32_t width = 0, rows = 0;
    std::unique_ptr<BitBltCapture> bitBlt;
    std::vector<Rgb> pixels;  // the last capture, `rows` rows of `width`
    std::vector<Rgb> scratch; // the capture before it, overwritten by the next read

    ~DesktopCapture() override { CloseDesktopDuplication(duplication); }
    uint32_t Width() const override { return width; }
    ScreenRead Capture() override;
    uint64_t RowsHash() const override { return RgbRowsHash(pixels); }
    void RowsRgb(std::vector<Rgb>* rgb) const override { *rgb = pixels; }
    const char* MethodName() const override;
};

enum CaptureResult { CaptureChanged, CaptureUnchanged, CaptureFailed };

const char* CaptureMethodName(CaptureMethod method)
{
    return method == CaptureByDuplication ? "desktop duplication" : "BitBlt from the screen's device context";
}

bool OpenBitBlt(DesktopCapture* capture)
{
    capture->method = CaptureByBitBlt;
    capture->width = uint32_t(GetSystemMetrics(SM_CXSCREEN));
    capture->bitBlt.reset();  // the one for the old mode goes before the new one is made
    capture->bitBlt.reset(new BitBltCapture(capture->width, capture->rows));
    return capture->bitBlt->Usable();
}

bool ReadByBitBlt(const BitBltCapture& capture, std::vector<Rgb>* pixels)
{
    if (!capture.Usable() ||
        !BitBlt(capture.memory.dc, 0, 0, int(capture.width), int(capture.rows), capture.screen.dc, 0, 0, SRCCOPY))
        return false;
    GdiFlush();
    DibToRgb(capture.bits, size_t(capture.width) * capture.rows, pixels);
    return true;
}

// Duplication was lost: open it again, or go on with BitBlt.
bool Reopen(DesktopCapture* capture)
{
    CloseDesktopDuplication(capture->duplication);
    capture->duplication = OpenDesktopDuplication(capture->rows, &capture->width, &capture->pixels);
    if (capture->duplication != nullptr)
        return true;
    capture->pixels.clear();
    return OpenBitBlt(capture);
}

bool Differs(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
{
    return a.size() != b.size() || memcmp(a.data(), b.data(), a.size() * sizeof(Rgb)) != 0;
}

CaptureResult CaptureRows(DesktopCapture* capture)
{
    std::vector<Rgb>& next = capture->scratch;
    if (capture->method == CaptureByDuplication) {
        // No wait: a frame not yet presented is no change yet, and the
        // samples stay as close together as with BitBlt.
        switch (ReadDuplicatedRows(capture->duplication, 0, &next)) {
        case DuplicatedNoNewFrame:
            return CaptureUnchanged;
        case DuplicationReadFailed:
            return CaptureFailed;
        case DuplicationLost:
            if (!Reopen(capture))
                return CaptureFailed;
            // The first picture of the new duplication, or a read by BitBlt.
            return capture->method == CaptureByDuplication ? CaptureChanged : CaptureRows(capture);
        default:
            break;
        }
    } else {
        // A host that takes the screen full screen may change its mode.
        if (uint32_t(GetSystemMetrics(SM_CXSCREEN)) != capture->width && !OpenBitBlt(capture))
            return CaptureFailed;
        if (!ReadByBitBlt(*capture->bitBlt, &next))
            return CaptureFailed;
    }
    if (!Differs(next, capture->pixels))
        return CaptureUnchanged;
    capture->pixels.swap(next);
    return CaptureChanged;
}

// Duplication opens with a first picture; BitBlt has none until it reads.
ScreenRead DesktopCapture::Capture()
{
    const CaptureMethod before = method;
    const CaptureResult result = CaptureRows(this);
    if (method != before)
        printf("(desktop duplication was lost; from here on by %s)\n", CaptureMethodName(method));
    if (result == CaptureFailed)
        return ScreenReadFailed;
    return result == CaptureChanged ? ScreenRowsRead : ScreenRowsSame;
}

const char* DesktopCapture::MethodName() const
{
    return CaptureMethodName(method);
}

}  // namespace

std::unique_ptr<DesktopScreen> OpenDesktopScreen(uint32_t rows, std::string* error)
{
    std::unique_ptr<DesktopCapture> capture(new DesktopCapture);
    // A program that is not DPI aware gets a scaled copy of a scaled screen,
    // in which one-pixel rows blur into each other.
    DeclareDpiAware();
    capture->rows = rows;
    capture->duplication = OpenDesktopDuplication(rows, &capture->width, &capture->pixels);
    if (capture->duplication != nullptr) {
        capture->method = CaptureByDuplication;
        return capture;
    }
    if (OpenBitBlt(capture.get()))
        return capture;
    *error = "cannot read the screen (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
}

std::unique_ptr<ScreenSource> OpenScreenSource(const std::string&, uint32_t rows, std::string* error)
{
    return OpenDesktopScreen(rows, error);
}
