// The DirectDraw surface methods the signaller uses, on the interface whose
// DDSURFACEDESC is 108 bytes. Only methods of the host's own surfaces are
// called, so the plug-in never links ddraw.dll.
#include <windows.h>
#include <ddraw.h>

#include "platform/platform.h"

static_assert(sizeof(DDSURFACEDESC) == 108, "the host's surfaces take the 108-byte description");
static_assert(sizeof(DDPIXELFORMAT) == 32, "pixel format record");

namespace {

IDirectDrawSurface* AsSurface(HostSurface* surface)
{
    return reinterpret_cast<IDirectDrawSurface*>(surface);
}

}  // namespace

PlatformStatus SurfaceGetDesc(HostSurface* surface, SurfaceDesc* desc)
{
    DDSURFACEDESC ddsd = {};
    // DirectDraw knows the structure by dwSize and refuses the call when it is not set.
    ddsd.dwSize = sizeof(ddsd);
    const HRESULT status = AsSurface(surface)->GetSurfaceDesc(&ddsd);
    desc->width = ddsd.dwWidth;
    desc->height = ddsd.dwHeight;
    // The pitch is the distance in bytes from one row to the next and can be more than the row's
    // pixels take; ReadTargetLayout multiplies it by the line count to size the saved band.
    desc->pitch = ddsd.lPitch;
    return status;
}

PlatformStatus SurfaceGetBitCount(HostSurface* surface, uint32_t* bitsPerPixel)
{
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof(format);
    const HRESULT status = AsSurface(surface)->GetPixelFormat(&format);
    *bitsPerPixel = format.dwRGBBitCount;
    return status;
}

PlatformStatus SurfaceLock(HostSurface* surface, uint8_t** address)
{
    DDSURFACEDESC ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    // With no rectangle the whole surface is locked, so lpSurface is the start of row 0.
    // DDLOCK_WAIT keeps trying while the surface is busy with a blit instead of failing at once.
    const HRESULT status = AsSurface(surface)->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr);
    *address = static_cast<uint8_t*>(ddsd.lpSurface);
    return status;
}

PlatformStatus SurfaceUnlock(HostSurface* surface, uint8_t* address)
{
    return AsSurface(surface)->Unlock(address);
}

PlatformStatus SurfaceGetDC(HostSurface* surface, DcHandle* dc)
{
    HDC hdc = nullptr;
    // DirectDraw keeps the surface locked until the context is released, so SurfaceReleaseDC has
    // to come before the next SurfaceLock.
    const HRESULT status = AsSurface(surface)->GetDC(&hdc);
    *dc = reinterpret_cast<DcHandle>(hdc);
    return status;
}

PlatformStatus SurfaceReleaseDC(HostSurface* surface, DcHandle dc)
{
    return AsSurface(surface)->ReleaseDC(reinterpret_cast<HDC>(dc));
}
