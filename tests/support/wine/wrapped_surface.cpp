/*
 * Stands between the plug-in and a real surface, noting each call before anything else happens to
 * it. Record appends the entry, ShouldFail then decides in most forwarded methods whether the real
 * surface is reached, and the result goes into the entry on the way out. Failures are looked up by
 * the method's name as text, so the name given to Fail must be spelled exactly as recorded here,
 * and given before the call it is meant for.
 */
#include "wrapped_surface.h"

#include <algorithm>

// `inner` is kept by reference, so the test's surface must outlive the wrapper.
WrappedSurface::WrappedSurface(const TestSurface& inner) : inner(inner)
{
    QueryPerformanceCounter(&created);
}

int WrappedSurface::Count(const std::string& method) const
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const SurfaceCall& call) { return call.method == method; }));
}

// Call it once per recorded call, because asking also advances the method's count. A new entry in
// `seen` starts at 0, so the first call is occurrence 1: after Fail("Lock", 2) the first Lock goes
// through and the second fails.
bool WrappedSurface::ShouldFail(const std::string& method)
{
    const int occurrence = ++seen[method];
    const std::vector<int>& chosen = failures[method];
    return std::find(chosen.begin(), chosen.end(), occurrence) != chosen.end();
}

// The reference points into `calls` and holds only until the next Record, which may move the
// vector's storage.
SurfaceCall& WrappedSurface::Record(const std::string& method)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    SurfaceCall call;
    call.method = method;
    // At 10,000,000 ticks a second, 25,000 ticks come to 2.5 ms.
    call.atMs = double(now.QuadPart - created.QuadPart) * 1000.0 / double(frequency.QuadPart);
    calls.push_back(call);
    return calls.back();
}

// Refused and counted, and recorded in their place among the calls.
HRESULT WrappedSurface::Unsupported(const char* method)
{
    ++unsupportedCalls;
    return Record(method).result = DDERR_UNSUPPORTED;
}

HRESULT WrappedSurface::QueryInterface(REFIID, void**)
{
    ++unsupportedCalls;
    return Record("QueryInterface").result = E_NOINTERFACE;
}

// The plug-in borrows the host's surfaces and must neither add nor drop a reference.
ULONG WrappedSurface::AddRef()
{
    Unsupported("AddRef");
    return 1;
}

ULONG WrappedSurface::Release()
{
    Unsupported("Release");
    return 1;
}

HRESULT WrappedSurface::GetSurfaceDesc(LPDDSURFACEDESC desc)
{
    SurfaceCall& call = Record("GetSurfaceDesc");
    call.size = desc->dwSize;
    // A chosen failure returns before the real call, leaving the caller's description untouched.
    if (ShouldFail(call.method))
        return call.result = DDERR_GENERIC;
    call.result = inner.surface->GetSurfaceDesc(desc);
    // Only the reported number changes, not the surface's memory. RealPitch is INT32_MIN so that
    // zero and ordinary negative pitches can be reported too.
    if (reportedPitch != RealPitch)
        desc->lPitch = reportedPitch;
    if (reportedBitsPerPixel != 0)
        desc->ddpfPixelFormat.dwRGBBitCount = reportedBitsPerPixel;
    return call.result;
}

HRESULT WrappedSurface::GetPixelFormat(LPDDPIXELFORMAT format)
{
    SurfaceCall& call = Record("GetPixelFormat");
    call.size = format->dwSize;
    if (ShouldFail(call.method))
        return call.result = DDERR_GENERIC;
    call.result = inner.surface->GetPixelFormat(format);
    if (reportedBitsPerPixel != 0)
        format->dwRGBBitCount = reportedBitsPerPixel;
    return call.result;
}

HRESULT WrappedSurface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event)
{
    SurfaceCall& call = Record("Lock");
    call.size = desc->dwSize;
    call.flags = flags;
    call.rect = rect != nullptr;
    call.event = event != nullptr;
    // The real surface is not locked on this path, so no Unlock is owed and the recorded address
    // stays null.
    if (ShouldFail(call.method))
        return call.result = DDERR_GENERIC;
    call.result = inner.surface->Lock(rect, desc, flags, event);
    call.address = desc->lpSurface;
    return call.result;
}

HRESULT WrappedSurface::Unlock(LPVOID address)
{
    SurfaceCall& call = Record("Unlock");
    call.address = address;
    // A refused unlock still ends the real lock, so the test's own reads work.
    const HRESULT real = inner.surface->Unlock(address);
    return call.result = ShouldFail(call.method) ? DDERR_GENERIC : real;
}

HRESULT WrappedSurface::GetDC(HDC* dc)
{
    SurfaceCall& call = Record("GetDC");
    if (ShouldFail(call.method))
        return call.result = DDERR_GENERIC;
    return call.result = inner.surface->GetDC(dc);
}

HRESULT WrappedSurface::ReleaseDC(HDC dc)
{
    Record("ReleaseDC").result = inner.surface->ReleaseDC(dc);
    // Taken after the release because DirectDraw keeps a surface locked while its device context
    // is out. It reads `inner`, not the wrapper, so it adds no entry and calls.back() is still
    // this ReleaseDC.
    snapshots.push_back(ReadSurface(inner));
    return calls.back().result;
}

// #method turns the name into the text that is recorded, so Count("Blt") finds calls refused
// through REFUSED(Blt, ...).
#define REFUSED(method, parameters) \
    HRESULT WrappedSurface::method parameters \
    { \
        return Unsupported(#method); \
    }

REFUSED(AddAttachedSurface, (LPDIRECTDRAWSURFACE))
REFUSED(AddOverlayDirtyRect, (LPRECT))
REFUSED(Blt, (LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDBLTFX))
REFUSED(BltBatch, (LPDDBLTBATCH, DWORD, DWORD))
REFUSED(BltFast, (DWORD, DWORD, LPDIRECTDRAWSURFACE, LPRECT, DWORD))
REFUSED(DeleteAttachedSurface, (DWORD, LPDIRECTDRAWSURFACE))
REFUSED(EnumAttachedSurfaces, (LPVOID, LPDDENUMSURFACESCALLBACK))
REFUSED(EnumOverlayZOrders, (DWORD, LPVOID, LPDDENUMSURFACESCALLBACK))
REFUSED(Flip, (LPDIRECTDRAWSURFACE, DWORD))
REFUSED(GetAttachedSurface, (LPDDSCAPS, LPDIRECTDRAWSURFACE*))
REFUSED(GetBltStatus, (DWORD))
REFUSED(GetCaps, (LPDDSCAPS))
REFUSED(GetClipper, (LPDIRECTDRAWCLIPPER*))
REFUSED(GetColorKey, (DWORD, LPDDCOLORKEY))
REFUSED(GetFlipStatus, (DWORD))
REFUSED(GetOverlayPosition, (LPLONG, LPLONG))
REFUSED(GetPalette, (LPDIRECTDRAWPALETTE*))
REFUSED(Initialize, (LPDIRECTDRAW, LPDDSURFACEDESC))
REFUSED(IsLost, ())
REFUSED(Restore, ())
REFUSED(SetClipper, (LPDIRECTDRAWCLIPPER))
REFUSED(SetColorKey, (DWORD, LPDDCOLORKEY))
REFUSED(SetOverlayPosition, (LONG, LONG))
REFUSED(SetPalette, (LPDIRECTDRAWPALETTE))
REFUSED(UpdateOverlay, (LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDOVERLAYFX))
REFUSED(UpdateOverlayDisplay, (DWORD))
REFUSED(UpdateOverlayZOrder, (DWORD, LPDIRECTDRAWSURFACE))
