#pragma once
// The one seam between the signallers and the system. Each function is a thin
// wrapper over one Win32 or DirectDraw call; the Windows build links the real
// ones (win32/), the native test build links a recording fake.
#include <stddef.h>
#include <stdint.h>

// Opaque to everything above this layer: a host's IDirectDrawSurface, an HDC,
// an HBRUSH.
struct HostSurface;
typedef struct PlatformDc* DcHandle;
typedef struct PlatformBrush* BrushHandle;

typedef uint32_t ColorRef;  // COLORREF layout: red | green << 8 | blue << 16
typedef int32_t PlatformStatus;  // HRESULT of a surface method
enum : PlatformStatus { PlatformOk = 0 };  // DD_OK

struct CodeRect {  // RECT layout; right and bottom are not filled
    int32_t left, top, right, bottom;
};

struct BrushDesc {  // LOGBRUSH layout
    uint32_t style;
    ColorRef color;
    uintptr_t hatch;
};
enum : uint32_t { BrushSolid = 0 };  // BS_SOLID

// What the surface signaller reads of a DDSURFACEDESC.
struct SurfaceDesc {
    uint32_t width;
    uint32_t height;
    int32_t pitch;
};

// IDirectDrawSurface methods, on the 108-byte DDSURFACEDESC interface.
PlatformStatus SurfaceGetDesc(HostSurface* surface, SurfaceDesc* desc);
PlatformStatus SurfaceGetBitCount(HostSurface* surface, uint32_t* bitsPerPixel);
// Locks the whole surface with DDLOCK_WAIT alone; *address receives lpSurface.
PlatformStatus SurfaceLock(HostSurface* surface, uint8_t** address);
PlatformStatus SurfaceUnlock(HostSurface* surface, uint8_t* address);
PlatformStatus SurfaceGetDC(HostSurface* surface, DcHandle* dc);
PlatformStatus SurfaceReleaseDC(HostSurface* surface, DcHandle dc);

// GlobalAlloc(GMEM_ZEROINIT, bytes) and GlobalFree.
void* PlatformAllocZeroed(size_t bytes);
void PlatformFree(void* block);

void PlatformSleep(uint32_t milliseconds);

// GDI.
BrushHandle PlatformCreateBrushIndirect(const BrushDesc* desc);
int32_t PlatformFillRect(DcHandle dc, const CodeRect* rect, BrushHandle brush);
int32_t PlatformDeleteObject(BrushHandle brush);
