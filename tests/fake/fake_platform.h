#pragma once
// A recording stand-in for the platform layer: every call is logged in order
// with its arguments, surfaces are simulated in memory, and any call can be
// made to fail on chosen occurrences.
#include <stdint.h>

#include <set>
#include <vector>

#include "platform/platform.h"

enum class Op {
    SurfaceGetDesc,
    SurfaceGetBitCount,
    SurfaceLock,
    SurfaceUnlock,
    SurfaceGetDC,
    SurfaceReleaseDC,
    AllocZeroed,
    Free,
    Sleep,
    CreateBrush,
    FillRect,
    DeleteObject,
};

const char* OpName(Op op);

struct FakeSurface {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0;
    uint32_t bitsPerPixel = 32;
    std::vector<uint8_t> memory;  // what GDI draws into, and what the first lock returns
    // When not empty, every lock after the first returns this instead, as a
    // surface whose memory moved between two locks.
    std::vector<uint8_t> movedMemory;
    int lockCount = 0;
};

struct Call {
    Op op;
    const void* object = nullptr;   // the surface, device context, brush or block
    const uint8_t* address = nullptr;  // lock and unlock
    uint64_t value = 0;             // bytes, milliseconds, colour, brush style
    CodeRect rect = {};             // FillRect
    bool failed = false;
};

// Makes a surface of width x height pixels whose rows are pitch bytes apart,
// filled with a pattern that no fill produces.
FakeSurface MakeFakeSurface(uint32_t width, uint32_t height, int32_t pitch, uint32_t bitsPerPixel);
HostSurface* AsHost(FakeSurface* surface);

void FakeReset();
// Fails the given occurrence of an operation (1 = the first call of it).
void FakeFail(Op op, int occurrence = 1);
void FakeFailAlways(Op op);

const std::vector<Call>& FakeCalls();
int FakeCount(Op op);
std::vector<Op> FakeOps();

// What is still held when a test ends: each should be zero.
int FakeLiveBrushes();
int FakeLiveDcs();
int FakeLiveLocks();
int FakeLiveBlocks();
