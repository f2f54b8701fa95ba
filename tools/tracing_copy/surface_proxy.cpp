/*
 * Stands between the plug-in and one host surface: a call comes in on the proxy, goes on to the
 * surface behind it, and the host's status comes back as it was. Handed decides which pointer the
 * plug-in gets, and HostsOwn undoes that where a surface comes back as a direct argument.
 * GetSurfaceDesc and GetPixelFormat also note their first answer in the proxy's record, which
 * DescribeLearned later turns into the log's words.
 */
#include "surface_proxy.h"

// The size checks below compare the caller's dwSize with this type. The structure holds a pointer,
// so a 64-bit build has another size and stops here.
static_assert(sizeof(DDSURFACEDESC) == 108, "the host's surfaces take the 108-byte description");

namespace {

// A surface the plug-in passes as an argument goes to the host as the host's
// own: a proxy of this copy's (its vtable is the proxies' one) is unwrapped.
// Any other pointer goes on as it came, for the host to follow as it would.
LPDIRECTDRAWSURFACE HostsOwn(LPDIRECTDRAWSURFACE surface, const SurfaceProxy* any)
{
    // A COM object begins with its vtable pointer. SurfaceProxy is final, so equal first words
    // mean the same class; "any" only lends its vtable. Null is tested first because the
    // comparison reads through the pointer.
    if (surface == nullptr || *reinterpret_cast<void* const*>(surface) != *reinterpret_cast<void* const*>(any))
        return surface;
    return static_cast<SurfaceProxy*>(surface)->Host();
}

}  // namespace

void* Handed(void* hostSurface, SurfaceProxy* proxy)
{
    // A null surface must reach the plug-in as null: a proxy around it would look usable, yet its
    // methods call through host. The cast to the interface comes before void*, which keeps no type
    // to adjust the pointer by later.
    return hostSurface != nullptr ? static_cast<IDirectDrawSurface*>(proxy) : nullptr;
}

// The two methods whose answers the copy logs. Only the first of each is
// kept: it is the one the plug-in decided by. An answer is copied only as
// far as the plug-in's own record holds it.
HRESULT SurfaceProxy::GetSurfaceDesc(LPDDSURFACEDESC desc)
{
    const HRESULT status = host->GetSurfaceDesc(desc);
    // The flag is set whatever the status. If the first call fails and the second gives DD_OK, the
    // record keeps the failure and an empty description.
    if (!learned.descriptionAsked) {
        learned.descriptionAsked = true;
        learned.descriptionStatus = status;
        // With another dwSize the status stays DD_OK but the kept dwSize stays 0, which
        // FromDescription reports as unreadable.
        if (status == DD_OK && desc != nullptr && desc->dwSize == sizeof(DDSURFACEDESC))
            learned.description = *desc;
    }
    return status;
}

HRESULT SurfaceProxy::GetPixelFormat(LPDDPIXELFORMAT format)
{
    const HRESULT status = host->GetPixelFormat(format);
    // Tracked apart from the description; DescribeLearned turns to it only when no description was
    // asked.
    if (!learned.pixelFormatAsked) {
        learned.pixelFormatAsked = true;
        learned.pixelFormatStatus = status;
        if (status == DD_OK && format != nullptr && format->dwSize == sizeof(DDPIXELFORMAT))
            learned.pixelFormat = *format;
    }
    return status;
}

// Every other method: the host's answer, nothing kept.
HRESULT SurfaceProxy::QueryInterface(REFIID riid, void** object)
{
    // Calls made through the pointer obtained here bypass the proxy, so their answers are not
    // noted.
    return host->QueryInterface(riid, object);
}

ULONG SurfaceProxy::AddRef()
{
    return host->AddRef();
}

ULONG SurfaceProxy::Release()
{
    // The count is the host's; at 0 the proxy itself is not deleted, as its storage belongs to the
    // caller.
    return host->Release();
}

HRESULT SurfaceProxy::AddAttachedSurface(LPDIRECTDRAWSURFACE attached)
{
    return host->AddAttachedSurface(HostsOwn(attached, this));
}

HRESULT SurfaceProxy::AddOverlayDirtyRect(LPRECT rect)
{
    return host->AddOverlayDirtyRect(rect);
}

HRESULT SurfaceProxy::Blt(LPRECT destination, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                          LPDDBLTFX effects)
{
    // A colour fill has no source; HostsOwn lets that null through.
    return host->Blt(destination, HostsOwn(source, this), sourceRect, flags, effects);
}

HRESULT SurfaceProxy::BltBatch(LPDDBLTBATCH batch, DWORD count, DWORD flags)
{
    return host->BltBatch(batch, count, flags);
}

HRESULT SurfaceProxy::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD transfer)
{
    return host->BltFast(x, y, HostsOwn(source, this), sourceRect, transfer);
}

HRESULT SurfaceProxy::DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE attached)
{
    return host->DeleteAttachedSurface(flags, HostsOwn(attached, this));
}

HRESULT SurfaceProxy::EnumAttachedSurfaces(LPVOID context, LPDDENUMSURFACESCALLBACK callback)
{
    // The callback receives the host's own surfaces, not proxies.
    return host->EnumAttachedSurfaces(context, callback);
}

HRESULT SurfaceProxy::EnumOverlayZOrders(DWORD flags, LPVOID context, LPDDENUMSURFACESCALLBACK callback)
{
    return host->EnumOverlayZOrders(flags, context, callback);
}

HRESULT SurfaceProxy::Flip(LPDIRECTDRAWSURFACE targetOverride, DWORD flags)
{
    return host->Flip(HostsOwn(targetOverride, this), flags);
}

HRESULT SurfaceProxy::GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* attached)
{
    // The attached surface comes back unwrapped; passed in again later, it goes through HostsOwn
    // unchanged.
    return host->GetAttachedSurface(caps, attached);
}

HRESULT SurfaceProxy::GetBltStatus(DWORD flags)
{
    return host->GetBltStatus(flags);
}

HRESULT SurfaceProxy::GetCaps(LPDDSCAPS caps)
{
    return host->GetCaps(caps);
}

HRESULT SurfaceProxy::GetClipper(LPDIRECTDRAWCLIPPER* clipper)
{
    return host->GetClipper(clipper);
}

HRESULT SurfaceProxy::GetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    return host->GetColorKey(flags, key);
}

HRESULT SurfaceProxy::GetDC(HDC* dc)
{
    return host->GetDC(dc);
}

HRESULT SurfaceProxy::GetFlipStatus(DWORD flags)
{
    return host->GetFlipStatus(flags);
}

HRESULT SurfaceProxy::GetOverlayPosition(LPLONG x, LPLONG y)
{
    return host->GetOverlayPosition(x, y);
}

HRESULT SurfaceProxy::GetPalette(LPDIRECTDRAWPALETTE* palette)
{
    return host->GetPalette(palette);
}

HRESULT SurfaceProxy::Initialize(LPDIRECTDRAW directDraw, LPDDSURFACEDESC desc)
{
    return host->Initialize(directDraw, desc);
}

HRESULT SurfaceProxy::IsLost()
{
    return host->IsLost();
}

HRESULT SurfaceProxy::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event)
{
    // Lock fills a description too, but it is not noted: a plug-in that only locks leaves
    // descriptionAsked false.
    return host->Lock(rect, desc, flags, event);
}

HRESULT SurfaceProxy::ReleaseDC(HDC dc)
{
    return host->ReleaseDC(dc);
}

HRESULT SurfaceProxy::Restore()
{
    return host->Restore();
}

HRESULT SurfaceProxy::SetClipper(LPDIRECTDRAWCLIPPER clipper)
{
    return host->SetClipper(clipper);
}

HRESULT SurfaceProxy::SetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    return host->SetColorKey(flags, key);
}

HRESULT SurfaceProxy::SetOverlayPosition(LONG x, LONG y)
{
    return host->SetOverlayPosition(x, y);
}

HRESULT SurfaceProxy::SetPalette(LPDIRECTDRAWPALETTE palette)
{
    return host->SetPalette(palette);
}

HRESULT SurfaceProxy::Unlock(LPVOID address)
{
    return host->Unlock(address);
}

HRESULT SurfaceProxy::UpdateOverlay(LPRECT sourceRect, LPDIRECTDRAWSURFACE destination, LPRECT destinationRect,
                                    DWORD flags, LPDDOVERLAYFX effects)
{
    return host->UpdateOverlay(sourceRect, HostsOwn(destination, this), destinationRect, flags, effects);
}

HRESULT SurfaceProxy::UpdateOverlayDisplay(DWORD flags)
{
    return host->UpdateOverlayDisplay(flags);
}

HRESULT SurfaceProxy::UpdateOverlayZOrder(DWORD flags, LPDIRECTDRAWSURFACE reference)
{
    // The reference may be null, as when the overlay is sent to the front or back.
    return host->UpdateOverlayZOrder(flags, HostsOwn(reference, this));
}
