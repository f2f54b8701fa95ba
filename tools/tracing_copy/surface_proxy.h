#pragma once
// A host surface as the real plug-in is handed it by the copy: an
// IDirectDrawSurface (the interface of the 108-byte DDSURFACEDESC) whose
// every method forwards unchanged to the host's surface and returns its
// answer unchanged. On the way back it keeps what the plug-in learned: the
// first description and the first pixel format it asked, with their status.
// The copy describes the surfaces from that alone, so a host's surface
// receives the plug-in's calls, in their order, and nothing else.
//
// One proxy serves one surface in one call and lives on that call's stack:
// calls from several threads have proxies of their own, and nothing is
// shared. It holds no reference of its own; AddRef and Release go to the
// host's surface, as QueryInterface does, which answers with the host's own
// pointer (that outlives the proxy).
#include <windows.h>
#include <ddraw.h>

struct LearnedSurface {
    bool descriptionAsked = false;
    HRESULT descriptionStatus = DD_OK;
    DDSURFACEDESC description = {};  // as the host filled it, when it answered DD_OK; dwSize 0 if not kept
    bool pixelFormatAsked = false;
    HRESULT pixelFormatStatus = DD_OK;
    DDPIXELFORMAT pixelFormat = {};  // likewise
};

class SurfaceProxy final : public IDirectDrawSurface {
public:
    explicit SurfaceProxy(IDirectDrawSurface* host) : host(host) {}
    SurfaceProxy(const SurfaceProxy&) = delete;
    SurfaceProxy& operator=(const SurfaceProxy&) = delete;

    const LearnedSurface& Learned() const { return learned; }
    IDirectDrawSurface* Host() const { return host; }

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(AddAttachedSurface)(LPDIRECTDRAWSURFACE attached) override;
    STDMETHOD(AddOverlayDirtyRect)(LPRECT rect) override;
    STDMETHOD(Blt)(LPRECT destination, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                   LPDDBLTFX effects) override;
    STDMETHOD(BltBatch)(LPDDBLTBATCH batch, DWORD count, DWORD flags) override;
    STDMETHOD(BltFast)(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD transfer) override;
    STDMETHOD(DeleteAttachedSurface)(DWORD flags, LPDIRECTDRAWSURFACE attached) override;
    STDMETHOD(EnumAttachedSurfaces)(LPVOID context, LPDDENUMSURFACESCALLBACK callback) override;
    STDMETHOD(EnumOverlayZOrders)(DWORD flags, LPVOID context, LPDDENUMSURFACESCALLBACK callback) override;
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE targetOverride, DWORD flags) override;
    STDMETHOD(GetAttachedSurface)(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* attached) override;
    STDMETHOD(GetBltStatus)(DWORD flags) override;
    STDMETHOD(GetCaps)(LPDDSCAPS caps) override;
    STDMETHOD(GetClipper)(LPDIRECTDRAWCLIPPER* clipper) override;
    STDMETHOD(GetColorKey)(DWORD flags, LPDDCOLORKEY key) override;
    STDMETHOD(GetDC)(HDC* dc) override;
    STDMETHOD(GetFlipStatus)(DWORD flags) override;
    STDMETHOD(GetOverlayPosition)(LPLONG x, LPLONG y) override;
    STDMETHOD(GetPalette)(LPDIRECTDRAWPALETTE* palette) override;
    STDMETHOD(GetPixelFormat)(LPDDPIXELFORMAT format) override;
    STDMETHOD(GetSurfaceDesc)(LPDDSURFACEDESC desc) override;
    STDMETHOD(Initialize)(LPDIRECTDRAW directDraw, LPDDSURFACEDESC desc) override;
    STDMETHOD(IsLost)() override;
    STDMETHOD(Lock)(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    STDMETHOD(ReleaseDC)(HDC dc) override;
    STDMETHOD(Restore)() override;
    STDMETHOD(SetClipper)(LPDIRECTDRAWCLIPPER clipper) override;
    STDMETHOD(SetColorKey)(DWORD flags, LPDDCOLORKEY key) override;
    STDMETHOD(SetOverlayPosition)(LONG x, LONG y) override;
    STDMETHOD(SetPalette)(LPDIRECTDRAWPALETTE palette) override;
    STDMETHOD(Unlock)(LPVOID address) override;
    STDMETHOD(UpdateOverlay)(LPRECT sourceRect, LPDIRECTDRAWSURFACE destination, LPRECT destinationRect, DWORD flags,
                             LPDDOVERLAYFX effects) override;
    STDMETHOD(UpdateOverlayDisplay)(DWORD flags) override;
    STDMETHOD(UpdateOverlayZOrder)(DWORD flags, LPDIRECTDRAWSURFACE reference) override;

private:
    IDirectDrawSurface* const host;
    LearnedSurface learned;
};

// What the real plug-in is handed in place of a host's surface pointer:
// the proxy, or null for null.
void* Handed(void* hostSurface, SurfaceProxy* proxy);
