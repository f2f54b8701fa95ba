// A host surface as the log describes it, read with its own GetSurfaceDesc:
// which surface it is, where it lives, whether it is shown, its size, pitch
// and depth. Nothing but that method is called, so the copy links no
// DirectDraw of its own.
#include <ddraw.h>

#include "tracing_copy.h"

namespace {

SurfaceKind Kind(DWORD caps)
{
    if (caps & DDSCAPS_PRIMARYSURFACE)
        return SurfacePrimary;
    if (caps & DDSCAPS_FRONTBUFFER)
        return SurfaceFrontBuffer;
    if (caps & DDSCAPS_BACKBUFFER)
        return SurfaceBackBuffer;
    if (caps & DDSCAPS_OFFSCREENPLAIN)
        return SurfaceOffscreen;
    const DWORD special = DDSCAPS_OVERLAY | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER | DDSCAPS_MIPMAP |
                          DDSCAPS_3DDEVICE | DDSCAPS_ALPHA;
    return (caps & special) ? SurfaceOther : SurfaceOffscreen;
}

SurfaceMemory Memory(DWORD caps)
{
    if (caps & DDSCAPS_SYSTEMMEMORY)
        return SystemMemory;
    if (caps & DDSCAPS_VIDEOMEMORY)
        return VideoMemory;
    return UnknownMemory;
}

uint32_t BitsPerPixel(const DDPIXELFORMAT& format)
{
    return (format.dwFlags & DDPF_PALETTEINDEXED4) ? 4 : format.dwRGBBitCount;
}

}  // namespace

void DescribeSurface(void* surface, TracedSurface* described)
{
    *described = TracedSurface();
    if (surface == nullptr) {
        described->kind = SurfaceNull;
        return;
    }
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    const HRESULT status = static_cast<IDirectDrawSurface*>(surface)->GetSurfaceDesc(&desc);
    if (status != DD_OK) {
        described->kind = SurfaceUnreadable;
        described->error = uint32_t(status);
        return;
    }
    const DWORD caps = desc.ddsCaps.dwCaps;
    described->kind = Kind(caps);
    described->memory = Memory(caps);
    described->visible = (caps & DDSCAPS_VISIBLE) != 0;
    described->width = desc.dwWidth;
    described->height = desc.dwHeight;
    described->pitch = desc.lPitch;
    described->bitsPerPixel = BitsPerPixel(desc.ddpfPixelFormat);
}
