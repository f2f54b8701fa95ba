// A host surface as the log describes it, from what the plug-in learned of
// it through its proxy: from its description, which surface it is, where it
// lives, whether it is shown, its size, pitch and depth; from its pixel
// format alone, its depth. The copy calls nothing on the surface itself.
#include <ddraw.h>

#include "surface_proxy.h"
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

// A question that failed is told with its result; so is an answer the
// proxy could not keep (a record of another size), with DD_OK.
TracedSurface Unreadable(HRESULT status)
{
    TracedSurface described;
    described.kind = SurfaceUnreadable;
    described.error = uint32_t(status);
    return described;
}

TracedSurface FromDescription(HRESULT status, const DDSURFACEDESC& desc)
{
    if (status != DD_OK || desc.dwSize != sizeof(desc))
        return Unreadable(status);
    TracedSurface described;
    const DWORD caps = desc.ddsCaps.dwCaps;
    described.kind = Kind(caps);
    described.memory = Memory(caps);
    described.visible = (caps & DDSCAPS_VISIBLE) != 0;
    described.width = desc.dwWidth;
    described.height = desc.dwHeight;
    described.pitch = desc.lPitch;
    described.bitsPerPixel = BitsPerPixel(desc.ddpfPixelFormat);
    return described;
}

TracedSurface FromPixelFormat(HRESULT status, const DDPIXELFORMAT& format)
{
    if (status != DD_OK || format.dwSize != sizeof(format))
        return Unreadable(status);
    TracedSurface described;
    described.kind = SurfaceDepthOnly;
    described.bitsPerPixel = BitsPerPixel(format);
    return described;
}

}  // namespace

// The description says the most; the pixel format alone only the depth.
void DescribeLearned(const LearnedSurface& learned, TracedSurface* described)
{
    *described = TracedSurface();
    if (learned.descriptionAsked)
        *described = FromDescription(learned.descriptionStatus, learned.description);
    else if (learned.pixelFormatAsked)
        *described = FromPixelFormat(learned.pixelFormatStatus, learned.pixelFormat);
}
