// The host's surfaces, simulated in memory.
#include "fake_state.h"

using namespace fake;

namespace {

// The handle is the FakeSurface's own address, with no look-up behind it, so it must come from
// AsHost and the surface must outlive its use.
FakeSurface* AsFake(HostSurface* surface)
{
    return reinterpret_cast<FakeSurface*>(surface);
}

}  // namespace

FakeSurface MakeFakeSurface(uint32_t width, uint32_t height, int32_t pitch, uint32_t bitsPerPixel)
{
    FakeSurface surface;
    surface.width = width;
    surface.height = height;
    surface.pitch = pitch;
    surface.bitsPerPixel = bitsPerPixel;
    // Widened before multiplying, so a large pitch times height doesn't overflow 32 bits. A pitch
    // of zero or less gives an empty memory.
    surface.memory.resize(pitch > 0 ? size_t(pitch) * height : 0);
    for (size_t i = 0; i < surface.memory.size(); ++i)
        surface.memory[i] = uint8_t(0xA5 ^ (i * 7));
    return surface;
}

HostSurface* AsHost(FakeSurface* surface)
{
    return reinterpret_cast<HostSurface*>(surface);
}

PlatformStatus SurfaceGetDesc(HostSurface* surface, SurfaceDesc* desc)
{
    // A failed query leaves the caller's structure untouched.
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
    // lockCount holds the successful locks so far and is never lowered by an unlock, so the second
    // lock that succeeds is the first to see movedMemory. A failed lock doesn't use up the first
    // address.
    const bool moved = fake->lockCount > 0 && !fake->movedMemory.empty();
    uint8_t* lockedAt = moved ? fake->movedMemory.data() : fake->memory.data();
    // The address is logged even when the lock fails, though the caller isn't given it.
    if (Record({Op::SurfaceLock, surface, lockedAt}))
        return FakeFailure;
    ++fake->lockCount;
    ++State().liveLocks;
    *address = lockedAt;
    return PlatformOk;
}

// The address is only logged, not compared with the one the lock returned.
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
    // The context is owned by the state's set until it is released or the fake is reset.
    FakeDc* fake = new FakeDc{AsFake(surface), nullptr};
    State().dcs.insert(fake);
    *dc = reinterpret_cast<DcHandle>(fake);
    return PlatformOk;
}

PlatformStatus SurfaceReleaseDC(HostSurface* surface, DcHandle dc)
{
    FakeDc* fake = reinterpret_cast<FakeDc*>(dc);
    Record({Op::SurfaceReleaseDC, surface, nullptr, 0, {}});
    // The entry ends up naming the context in place of the surface, so a test can match it with
    // the fills made on it.
    State().calls.back().object = fake;
    // Only a context still in the set is deleted, so an unknown or already released handle is not
    // freed.
    if (State().dcs.erase(fake))
        delete fake;
    return PlatformOk;
}
