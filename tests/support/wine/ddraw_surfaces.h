#pragma once
// Real DirectDraw surfaces in system memory, for the tests that run under Wine.
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

#include <vector>

struct TestSurface {
    IDirectDrawSurface* surface = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    int32_t pitch = 0;
    DDPIXELFORMAT format = {};
};

// One DirectDraw object for the whole test program.
IDirectDraw* TestDirectDraw();

// bitsPerPixel 32 or 24 (8:8:8), 16 (5:6:5) or 8 (palette). Returns false
// when this system cannot make such a surface.
bool CreateTestSurface(uint32_t width, uint32_t height, uint32_t bitsPerPixel, TestSurface* out);
void ReleaseTestSurface(TestSurface* surface);

// The whole surface memory, pitch padding included, read or written under a lock.
std::vector<uint8_t> ReadSurface(const TestSurface& surface);
void WriteSurface(const TestSurface& surface, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> PatternFor(const TestSurface& surface, uint32_t seed);

// The pixel value a GDI fill of a pure colour (every channel 0 or 255) leaves
// on this surface, and the value found at (x, y) in a copy of its memory.
uint32_t PixelOf(const TestSurface& surface, COLORREF color);
uint32_t PixelAt(const TestSurface& surface, const std::vector<uint8_t>& bytes, uint32_t x, uint32_t y);

// True when every pixel of row y shows the colour.
bool RowIs(const TestSurface& surface, const std::vector<uint8_t>& bytes, uint32_t y, COLORREF color);

// Where a system-memory surface's memory is: it stays where its first lock
// found it. Null when it cannot be locked.
const uint8_t* MemoryOfSurface(const TestSurface& surface);

// For a thread that watches a surface while another thread holds it in a
// call: the surface's memory (from MemoryOfSurface, taken before the call)
// copied without a lock, since a lock of the watcher's would make the
// call's own locks fail, as soon as `shown` says it shows what the watcher
// waits for, or once `callDone` is set, or after `withinMs`. True when
// `shown` was met; `seen` holds the last copy.
bool WaitForSurfaceToShow(const TestSurface& surface, const uint8_t* memory,
                          bool (*shown)(const TestSurface&, const std::vector<uint8_t>&), volatile LONG* callDone,
                          DWORD withinMs, std::vector<uint8_t>* seen);
