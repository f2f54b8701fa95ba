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

}  // namespace

void DescribeLearned(const LearnedSurface& learned, TracedSurface* described)
{
    *described = TracedSurface();
    if (learned.descriptionAsked) {
        const DDSURFACEDESC& desc = learned.description;
        if (learned.descriptionStatus != DD_OK || desc.dwSize != sizeof(desc)) {
            described->kind = SurfaceUnreadable;
            described->error = uint32_t(learned.descriptionStatus);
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
        return;
    }
    if (learned.pixelFormatAsked) {
        if (learned.pixelFormatStatus != DD_OK || learned.pixelFormat.dwSize != sizeof(DDPIXELFORMAT)) {
            described->kind = SurfaceUnreadable;
            described->error = uint32_t(learned.pixelFormatStatus);
            return;
        }
        described->kind = SurfaceDepthOnly;
        described->bitsPerPixel = BitsPerPixel(learned.pixelFormat);
    }
}
