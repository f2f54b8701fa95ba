#pragma once
// An IDirectDrawSurface for the tests: it forwards the methods the plug-in may
// use to a real surface, records how each was called (every other method is
// refused, counted and recorded in its place too), can make any of them
// fail, and snapshots the real surface whenever a device context is given back.
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "ddraw_surfaces.h"

struct SurfaceCall {
    std::string method;
    DWORD size = 0;          // dwSize of the description passed in
    DWORD flags = 0;         // Lock
    bool rect = false;       // Lock was given a rectangle
    bool event = false;      // Lock was given an event
    void* address = nullptr; // Lock: lpSurface returned; Unlock: the one passed
    HRESULT result = DD_OK;
    double atMs = 0;         // since the wrapper was made
};

class WrappedSurface final : public IDirectDrawSurface {
public:
    explicit WrappedSurface(const TestSurface& inner);

    IDirectDrawSurface* AsInterface() { return this; }

    // Makes the n-th call (1-based) of a method fail with DDERR_GENERIC.
    void Fail(const std::string& method, int occurrence) { failures[method].push_back(occurrence); }
    // What GetSurfaceDesc and GetPixelFormat report instead of the truth.
    static const int32_t RealPitch = INT32_MIN;
    int32_t reportedPitch = RealPitch;
    uint32_t reportedBitsPerPixel = 0;  // 0: the real one

    std::vector<SurfaceCall> calls;
    std::vector<std::vector<uint8_t>> snapshots;  // after each ReleaseDC
    int Count(const std::string& method) const;
    int unsupportedCalls = 0;  // methods the plug-in has no business calling

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID, void**) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // The methods the plug-in uses.
    STDMETHOD(GetSurfaceDesc)(LPDDSURFACEDESC desc) override;
    STDMETHOD(GetPixelFormat)(LPDDPIXELFORMAT format) override;
    STDMETHOD(Lock)(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    STDMETHOD(Unlock)(LPVOID address) override;
    STDMETHOD(GetDC)(HDC* dc) override;
    STDMETHOD(ReleaseDC)(HDC dc) override;
    // Everything else is refused and counted.
    STDMETHOD(AddAttachedSurface)(LPDIRECTDRAWSURFACE) override;
    STDMETHOD(AddOverlayDirtyRect)(LPRECT) override;
    STDMETHOD(Blt)(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDBLTFX) override;
    STDMETHOD(BltBatch)(LPDDBLTBATCH, DWORD, DWORD) override;
    STDMETHOD(BltFast)(DWORD, DWORD, LPDIRECTDRAWSURFACE, LPRECT, DWORD) override;
    STDMETHOD(DeleteAttachedSurface)(DWORD, LPDIRECTDRAWSURFACE) override;
    STDMETHOD(EnumAttachedSurfaces)(LPVOID, LPDDENUMSURFACESCALLBACK) override;
    STDMETHOD(EnumOverlayZOrders)(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK) override;
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE, DWORD) override;
    STDMETHOD(GetAttachedSurface)(LPDDSCAPS, LPDIRECTDRAWSURFACE*) override;
    STDMETHOD(GetBltStatus)(DWORD) override;
    STDMETHOD(GetCaps)(LPDDSCAPS) override;
    STDMETHOD(GetClipper)(LPDIRECTDRAWCLIPPER*) override;
    STDMETHOD(GetColorKey)(DWORD, LPDDCOLORKEY) override;
    STDMETHOD(GetFlipStatus)(DWORD) override;
    STDMETHOD(GetOverlayPosition)(LPLONG, LPLONG) override;
    STDMETHOD(GetPalette)(LPDIRECTDRAWPALETTE*) override;
    STDMETHOD(Initialize)(LPDIRECTDRAW, LPDDSURFACEDESC) override;
    STDMETHOD(IsLost)() override;
    STDMETHOD(Restore)() override;
    STDMETHOD(SetClipper)(LPDIRECTDRAWCLIPPER) override;
    STDMETHOD(SetColorKey)(DWORD, LPDDCOLORKEY) override;
    STDMETHOD(SetOverlayPosition)(LONG, LONG) override;
    STDMETHOD(SetPalette)(LPDIRECTDRAWPALETTE) override;
    STDMETHOD(UpdateOverlay)(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDOVERLAYFX) override;
    STDMETHOD(UpdateOverlayDisplay)(DWORD) override;
    STDMETHOD(UpdateOverlayZOrder)(DWORD, LPDIRECTDRAWSURFACE) override;

private:
    bool ShouldFail(const std::string& method);
    HRESULT Unsupported(const char* method);
    SurfaceCall& Record(const std::string& method);

    const TestSurface& inner;
    std::map<std::string, std::vector<int>> failures;
    std::map<std::string, int> seen;
    LARGE_INTEGER created;
};
