/*
 * Makes system-memory surfaces for tests, fills them and reads back what was painted.
 * CreateTestSurface records the size, pitch and format that DirectDraw settled on, and the other
 * functions work from that record. Colours are checked in a copy of the memory, taken by
 * ReadSurface or WaitForSurfaceToShow, so PixelAt and RowIs need no lock of their own.
 */
#include "ddraw_surfaces.h"

#include <string.h>

IDirectDraw* TestDirectDraw()
{
    // Made once, at the first call, and not released here; a failed creation is kept too, so later
    // calls return null without trying again.
    static IDirectDraw* directDraw = [] {
        IDirectDraw* created = nullptr;
        if (FAILED(DirectDrawCreate(nullptr, &created, nullptr)))
            return static_cast<IDirectDraw*>(nullptr);
        // DirectDraw makes no surface before a cooperative level is set; the normal level needs no
        // window.
        created->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        return created;
    }();
    return directDraw;
}

bool CreateTestSurface(uint32_t width, uint32_t height, uint32_t bitsPerPixel, TestSurface* out)
{
    IDirectDraw* directDraw = TestDirectDraw();
    if (directDraw == nullptr)
        return false;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwRGBBitCount = bitsPerPixel;
    if (bitsPerPixel == 8) {
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    } else {
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        const bool highColor = bitsPerPixel == 16;
        desc.ddpfPixelFormat.dwRBitMask = highColor ? 0xF800 : 0xFF0000;
        desc.ddpfPixelFormat.dwGBitMask = highColor ? 0x07E0 : 0x00FF00;
        desc.ddpfPixelFormat.dwBBitMask = highColor ? 0x001F : 0x0000FF;
    }
    IDirectDrawSurface* surface = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr)))
        return false;

    // The pitch is DirectDraw's choice and may exceed width times bytes per pixel, so the record
    // is filled from the made surface, not from the request.
    DDSURFACEDESC actual = {};
    actual.dwSize = sizeof(actual);
    surface->GetSurfaceDesc(&actual);
    out->surface = surface;
    out->width = actual.dwWidth;
    out->height = actual.dwHeight;
    out->pitch = actual.lPitch;
    out->bitsPerPixel = actual.ddpfPixelFormat.dwRGBBitCount;
    out->format = actual.ddpfPixelFormat;
    return true;
}

void ReleaseTestSurface(TestSurface* surface)
{
    if (surface->surface != nullptr)
        surface->surface->Release();
    *surface = TestSurface();
}

std::vector<uint8_t> ReadSurface(const TestSurface& surface)
{
    std::vector<uint8_t> bytes(size_t(surface.pitch) * surface.height);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (surface.surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return {};
    memcpy(bytes.data(), desc.lpSurface, bytes.size());
    surface.surface->Unlock(desc.lpSurface);
    return bytes;
}

void WriteSurface(const TestSurface& surface, const std::vector<uint8_t>& bytes)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (surface.surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return;
    // Copies as many bytes as it is given, so the vector must be no longer than this surface's
    // pitch times height.
    memcpy(desc.lpSurface, bytes.data(), bytes.size());
    surface.surface->Unlock(desc.lpSurface);
}

std::vector<uint8_t> PatternFor(const TestSurface& surface, uint32_t seed)
{
    std::vector<uint8_t> bytes(size_t(surface.pitch) * surface.height);
    // The same seed and size give the same bytes. Seed 0 starts the state at 1; the next state is
    // 1015568748, so the first byte is 60. The top byte is taken because the low bits of such a
    // generator repeat soonest.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

uint32_t PixelOf(const TestSurface& surface, COLORREF color)
{
    // Any nonzero channel counts as full: yellow on a 5:6:5 surface gives 0xF800 | 0x07E0 =
    // 0xFFE0.
    uint32_t pixel = 0;
    if (GetRValue(color))
        pixel |= surface.format.dwRBitMask;
    if (GetGValue(color))
        pixel |= surface.format.dwGBitMask;
    if (GetBValue(color))
        pixel |= surface.format.dwBBitMask;
    return pixel;
}

uint32_t PixelAt(const TestSurface& surface, const std::vector<uint8_t>& bytes, uint32_t x, uint32_t y)
{
    const uint32_t bytesPerPixel = surface.bitsPerPixel / 8;
    uint32_t pixel = 0;
    memcpy(&pixel, &bytes[size_t(y) * surface.pitch + size_t(x) * bytesPerPixel], bytesPerPixel);
    // The fourth byte of a 32-bit pixel is no part of the colour and may hold anything, so it is
    // dropped to match PixelOf.
    return surface.bitsPerPixel == 32 ? pixel & 0xFFFFFF : pixel;
}

bool RowIs(const TestSurface& surface, const std::vector<uint8_t>& bytes, uint32_t y, COLORREF color)
{
    const uint32_t expected = PixelOf(surface, color);
    for (uint32_t x = 0; x < surface.width; ++x)
        if (PixelAt(surface, bytes, x, y) != expected)
            return false;
    return true;
}

const uint8_t* MemoryOfSurface(const TestSurface& surface)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (surface.surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return nullptr;
    surface.surface->Unlock(desc.lpSurface);
    return static_cast<const uint8_t*>(desc.lpSurface);
}

bool WaitForSurfaceToShow(const TestSurface& surface, const uint8_t* memory,
                          bool (*shown)(const TestSurface&, const std::vector<uint8_t>&), volatile LONG* callDone,
                          DWORD withinMs, std::vector<uint8_t>* seen)
{
    if (memory == nullptr)
        return false;
    const size_t size = size_t(surface.pitch) * surface.height;
    const DWORD start = GetTickCount();
    for (;;) {
        seen->assign(memory, memory + size);
        if (shown(surface, *seen))
            return true;
        // Tested after the copy, so at least one copy is judged even when the call is already
        // done. Exchanging 0 for 0 only reads the flag, atomically. The unsigned subtraction
        // survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (InterlockedCompareExchange(callDone, 0, 0) != 0 || GetTickCount() - start > withinMs)
            return false;
        Sleep(1);
    }
}
