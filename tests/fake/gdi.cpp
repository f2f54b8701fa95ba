// Brushes and fills. A fill on a surface's context paints the surface's
// memory as GDI would; one on a window's or the screen's is only recorded.
#include <string.h>

#include <algorithm>

#include "fake_state.h"

using namespace fake;

namespace {

int whiteBrush;

// Paints `pixels` pixels from `run` on. Where a pixel is all colour, one is
// written and copied over the rest in doubling steps: the fuzzer paints
// millions of rows, and a call per pixel would be most of its time.
void PaintRun(uint8_t* run, uint64_t pixels, uint64_t bytesPerPixel, const uint8_t* color, uint64_t colorBytes)
{
    if (colorBytes != bytesPerPixel) {
        for (uint64_t x = 0; x < pixels; ++x)
            memcpy(run + x * bytesPerPixel, color, colorBytes);
        return;
    }
    const uint64_t total = pixels * bytesPerPixel;
    memcpy(run, color, colorBytes);
    for (uint64_t done = bytesPerPixel; done < total; done *= 2)
        memcpy(run + done, run, std::min(done, total - done));
}

// What GDI would do on a surface of this layout: the rectangle is clipped to
// the surface's width and height, and each pixel row to its own pitch bytes,
// so a fill never lands outside the simulated memory whatever the layout.
void PaintPixels(FakeSurface* surface, const CodeRect& rect, ColorRef color)
{
    if (surface->pitch <= 0)
        return;
    const uint64_t bytesPerPixel = surface->bitsPerPixel >= 8 ? surface->bitsPerPixel / 8 : 1;
    const uint64_t pitch = uint64_t(surface->pitch);
    const int64_t left = rect.left < 0 ? 0 : rect.left;
    const int64_t top = rect.top < 0 ? 0 : rect.top;
    const int64_t right = std::min<int64_t>(rect.right, surface->width);
    const int64_t bottom = std::min<int64_t>(rect.bottom, surface->height);
    const int64_t rowPixels = std::min<uint64_t>(pitch / bytesPerPixel, surface->width);
    const int64_t end = std::min(right, rowPixels);
    if (left >= end)
        return;
    uint8_t colorBytes[4];
    memcpy(colorBytes, &color, sizeof colorBytes);
    const uint64_t colorBytesUsed = std::min<uint64_t>(bytesPerPixel, sizeof colorBytes);
    const uint64_t size = surface->memory.size();
    const uint64_t wanted = uint64_t(end - left);
    for (int64_t y = top; y < bottom; ++y) {
        // Painting stops at the first pixel that would end beyond the memory.
        const uint64_t start = uint64_t(y) * pitch + uint64_t(left) * bytesPerPixel;
        const uint64_t pixels = start < size ? std::min(wanted, (size - start) / bytesPerPixel) : 0;
        if (pixels == 0)
            return;
        PaintRun(surface->memory.data() + start, pixels, bytesPerPixel, colorBytes, colorBytesUsed);
        if (pixels < wanted)
            return;
    }
}

}  // namespace

BrushHandle FakeWhiteBrush() { return reinterpret_cast<BrushHandle>(&whiteBrush); }

BrushHandle PlatformCreateBrushIndirect(const BrushDesc* desc)
{
    if (Record({Op::CreateBrush, nullptr, nullptr, desc->color}))
        return nullptr;
    FakeBrush* brush = new FakeBrush{desc->color};
    State().brushes.insert(brush);
    State().calls.back().object = brush;
    return reinterpret_cast<BrushHandle>(brush);
}

int32_t PlatformFillRect(DcHandle dc, const CodeRect* rect, BrushHandle brush)
{
    FakeDc* fakeDc = reinterpret_cast<FakeDc*>(dc);
    FakeBrush* fakeBrush = reinterpret_cast<FakeBrush*>(brush);
    const bool known = State().dcs.count(fakeDc) && State().brushes.count(fakeBrush);
    Call call = {Op::FillRect, fakeDc, nullptr, known ? fakeBrush->color : 0, *rect};
    if (known)
        call.owner = fakeDc->surface != nullptr ? static_cast<const void*>(fakeDc->surface) : fakeDc->window;
    // A fill on a context or with a brush that does not exist paints nothing,
    // as a failed one does.
    if (Record(call) || !known) {
        State().calls.back().failed = true;
        return 0;
    }
    if (fakeDc->surface != nullptr)
        PaintPixels(fakeDc->surface, *rect, fakeBrush->color);
    return 1;
}

int32_t PlatformDeleteObject(BrushHandle brush)
{
    FakeBrush* fake = reinterpret_cast<FakeBrush*>(brush);
    Record({Op::DeleteObject, fake});
    if (!State().brushes.erase(fake))
        return 0;
    delete fake;
    return 1;
}

int32_t PlatformGetDeviceCaps(DcHandle dc, int32_t index)
{
    Record({Op::GetDeviceCaps, dc, nullptr, uint64_t(index)});
    return index == 12 ? int32_t(State().screenBitsPerPixel) : 0;  // BITSPIXEL
}

BrushHandle PlatformGetStockObject(int32_t object)
{
    Record({Op::GetStockObject, nullptr, nullptr, uint64_t(object)});
    return object == 0 ? FakeWhiteBrush() : nullptr;
}
