// A host surface in words, from its own GetSurfaceDesc: which surface it is,
// where it lives, whether it is shown, its size, pitch and depth. Nothing
// but that method is called, so the copy links no DirectDraw of its own.
#include <ddraw.h>
#include <stdio.h>

#include "tracing_copy.h"

namespace {

const char* Kind(DWORD caps)
{
    if (caps & DDSCAPS_PRIMARYSURFACE)
        return "primary";
    if (caps & DDSCAPS_FRONTBUFFER)
        return "frontbuffer";
    if (caps & DDSCAPS_BACKBUFFER)
        return "backbuffer";
    if (caps & DDSCAPS_OFFSCREENPLAIN)
        return "offscreen";
    const DWORD special = DDSCAPS_OVERLAY | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER | DDSCAPS_MIPMAP |
                          DDSCAPS_3DDEVICE | DDSCAPS_ALPHA;
    return (caps & special) ? "other" : "offscreen";
}

const char* Memory(DWORD caps)
{
    if (caps & DDSCAPS_SYSTEMMEMORY)
        return "sysmem";
    if (caps & DDSCAPS_VIDEOMEMORY)
        return "vidmem";
    return "unknown-memory";
}

uint32_t BitsPerPixel(const DDPIXELFORMAT& format)
{
    return (format.dwFlags & DDPF_PALETTEINDEXED4) ? 4 : format.dwRGBBitCount;
}

}  // namespace

void DescribeSurface(void* surface, SurfaceWords* words)
{
    *words = SurfaceWords();
    if (surface == nullptr) {
        snprintf(words->text, sizeof(words->text), "null");
        return;
    }
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    const HRESULT status = static_cast<IDirectDrawSurface*>(surface)->GetSurfaceDesc(&desc);
    if (status != DD_OK) {
        snprintf(words->text, sizeof(words->text), "unreadable 0x%08lX", static_cast<unsigned long>(status));
        return;
    }
    const DWORD caps = desc.ddsCaps.dwCaps;
    words->read = true;
    words->onScreen = (caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) != 0;
    words->bitsPerPixel = BitsPerPixel(desc.ddpfPixelFormat);
    snprintf(words->text, sizeof(words->text), "%s %s %s %lux%lu pitch=%ld bpp=%lu", Kind(caps), Memory(caps),
             (caps & DDSCAPS_VISIBLE) ? "visible" : "hidden", static_cast<unsigned long>(desc.dwWidth),
             static_cast<unsigned long>(desc.dwHeight), static_cast<long>(desc.lPitch),
             static_cast<unsigned long>(words->bitsPerPixel));
}
