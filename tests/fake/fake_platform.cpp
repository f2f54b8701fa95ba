#include "fake_platform.h"

#include <stdlib.h>
#include <string.h>

#include <map>

namespace {

const PlatformStatus FakeFailure = static_cast<PlatformStatus>(0x80004005);  // E_FAIL

struct FakeBrush {
    ColorRef color;
};

struct FakeDc {
    FakeSurface* surface;
};

struct FakeState {
    std::vector<Call> calls;
    std::map<Op, std::set<int>> failOn;
    std::set<Op> failAlways;
    std::map<Op, int> seen;
    std::set<FakeBrush*> brushes;
    std::set<FakeDc*> dcs;
    std::set<void*> blocks;
    int liveLocks = 0;
};

FakeState& State()
{
    static FakeState state;
    return state;
}

FakeSurface* AsFake(HostSurface* surface)
{
    return reinterpret_cast<FakeSurface*>(surface);
}

// Logs the call and tells whether it is one of those chosen to fail.
bool Record(Call call)
{
    FakeState& state = State();
    const int occurrence = ++state.seen[call.op];
    call.failed = state.failAlways.count(call.op) != 0 || state.failOn[call.op].count(occurrence) != 0;
    state.calls.push_back(call);
    return call.failed;
}

void PaintPixels(FakeSurface* surface, const CodeRect& rect, ColorRef color)
{
    const uint32_t bytesPerPixel = surface->bitsPerPixel >= 8 ? surface->bitsPerPixel / 8 : 1;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            if (y < 0 || x < 0 || uint32_t(y) >= surface->height || uint32_t(x) >= surface->width)
                continue;
            const size_t offset = size_t(y) * size_t(surface->pitch) + size_t(x) * bytesPerPixel;
            if (offset + bytesPerPixel > surface->memory.size())
                continue;
            memcpy(&surface->memory[offset], &color, bytesPerPixel < 4 ? bytesPerPixel : 4);
        }
    }
}

}  // namespace

const char* OpName(Op op)
{
    switch (op) {
    case Op::SurfaceGetDesc: return "SurfaceGetDesc";
    case Op::SurfaceGetBitCount: return "SurfaceGetBitCount";
    case Op::SurfaceLock: return "SurfaceLock";
    case Op::SurfaceUnlock: return "SurfaceUnlock";
    case Op::SurfaceGetDC: return "SurfaceGetDC";
    case Op::SurfaceReleaseDC: return "SurfaceReleaseDC";
    case Op::AllocZeroed: return "AllocZeroed";
    case Op::Free: return "Free";
    case Op::Sleep: return "Sleep";
    case Op::CreateBrush: return "CreateBrush";
    case Op::FillRect: return "FillRect";
    case Op::DeleteObject: return "DeleteObject";
    }
    return "?";
}

FakeSurface MakeFakeSurface(uint32_t width, uint32_t height, int32_t pitch, uint32_t bitsPerPixel)
{
    FakeSurface surface;
    surface.width = width;
    surface.height = height;
    surface.pitch = pitch;
    surface.bitsPerPixel = bitsPerPixel;
    surface.memory.resize(pitch > 0 ? size_t(pitch) * height : 0);
    for (size_t i = 0; i < surface.memory.size(); ++i)
        surface.memory[i] = uint8_t(0xA5 ^ (i * 7));
    return surface;
}

HostSurface* AsHost(FakeSurface* surface)
{
    return reinterpret_cast<HostSurface*>(surface);
}

void FakeReset()
{
    FakeState& state = State();
    for (FakeBrush* brush : state.brushes)
        delete brush;
    for (FakeDc* dc : state.dcs)
        delete dc;
    for (void* block : state.blocks)
        free(block);
    state = FakeState();
}

void FakeFail(Op op, int occurrence)
{
    State().failOn[op].insert(occurrence);
}

void FakeFailAlways(Op op)
{
    State().failAlways.insert(op);
}

const std::vector<Call>& FakeCalls()
{
    return State().calls;
}

int FakeCount(Op op)
{
    int count = 0;
    for (const Call& call : State().calls)
        count += call.op == op;
    return count;
}

std::vector<Op> FakeOps()
{
    std::vector<Op> ops;
    for (const Call& call : State().calls)
        ops.push_back(call.op);
    return ops;
}

int FakeLiveBrushes() { return int(State().brushes.size()); }
int FakeLiveDcs() { return int(State().dcs.size()); }
int FakeLiveLocks() { return State().liveLocks; }
int FakeLiveBlocks() { return int(State().blocks.size()); }

PlatformStatus SurfaceGetDesc(HostSurface* surface, SurfaceDesc* desc)
{
    if (Record({Op::SurfaceGetDesc, surface}))
        return FakeFailure;
    const FakeSurface* fake = AsFake(surface);
    *desc = {fake->width, fake->height, fake->pitch};
    return PlatformOk;
}

PlatformStatus SurfaceGetBitCount(HostSurface* surface, uint32_t* bitsPerPixel)
{
    if (Record({Op::SurfaceGetBitCount, surface}))
        return FakeFailure;
    *bitsPerPixel = AsFake(surface)->bitsPerPixel;
    return PlatformOk;
}

PlatformStatus SurfaceLock(HostSurface* surface, uint8_t** address)
{
    FakeSurface* fake = AsFake(surface);
    const bool moved = fake->lockCount > 0 && !fake->movedMemory.empty();
    uint8_t* lockedAt = moved ? fake->movedMemory.data() : fake->memory.data();
    if (Record({Op::SurfaceLock, surface, lockedAt}))
        return FakeFailure;
    ++fake->lockCount;
    ++State().liveLocks;
    *address = lockedAt;
    return PlatformOk;
}

PlatformStatus SurfaceUnlock(HostSurface* surface, uint8_t* address)
{
    // An unlock that fails still ends the lock: the host's surface is not
    // left locked by us either way.
    --State().liveLocks;
    if (Record({Op::SurfaceUnlock, surface, address}))
        return FakeFailure;
    return PlatformOk;
}

PlatformStatus SurfaceGetDC(HostSurface* surface, DcHandle* dc)
{
    if (Record({Op::SurfaceGetDC, surface}))
        return FakeFailure;
    FakeDc* fake = new FakeDc{AsFake(surface)};
    State().dcs.insert(fake);
    *dc = reinterpret_cast<DcHandle>(fake);
    return PlatformOk;
}

PlatformStatus SurfaceReleaseDC(HostSurface* surface, DcHandle dc)
{
    FakeDc* fake = reinterpret_cast<FakeDc*>(dc);
    Record({Op::SurfaceReleaseDC, surface, nullptr, 0, {}});
    State().calls.back().object = fake;
    if (State().dcs.erase(fake))
        delete fake;
    return PlatformOk;
}

void* PlatformAllocZeroed(size_t bytes)
{
    if (Record({Op::AllocZeroed, nullptr, nullptr, bytes}))
        return nullptr;
    void* block = calloc(1, bytes ? bytes : 1);
    State().blocks.insert(block);
    State().calls.back().object = block;
    return block;
}

void PlatformFree(void* block)
{
    Record({Op::Free, block});
    if (State().blocks.erase(block))
        free(block);
}

void PlatformSleep(uint32_t milliseconds)
{
    Record({Op::Sleep, nullptr, nullptr, milliseconds});
}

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
    if (Record(call) || !known)
        return 0;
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
