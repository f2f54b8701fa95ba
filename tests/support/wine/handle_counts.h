#pragma once
// Forced into the soak test's own copy of the real platform layer (gdi.cpp,
// kernel.cpp, window.cpp), so that each Win32 call there that hands out or
// takes back a handle or a block goes through a counter. Wine reports no GDI
// or USER object counts, so these counters are how the soak sees a leak.
// counted_imports.h puts them between a loaded DLL and these functions.
// With K2V_HANDLE_COUNTS_ONLY defined this header declares the counters
// without renaming the includer's own calls.
#include <windows.h>

struct LiveHandleCounts {
    LONG brushes;      // CreateBrushIndirect, less DeleteObject
    LONG windowDcs;    // GetDC and BeginPaint, less ReleaseDC and EndPaint
    LONG windows;      // CreateWindowExA, less DestroyWindow
    LONG blocks;       // GlobalAlloc, less GlobalFree
    LONG handedOut;    // every handle or block handed out, ever
};
extern LiveHandleCounts LiveHandles;

HBRUSH WINAPI CountedCreateBrushIndirect(const LOGBRUSH* brush);
BOOL WINAPI CountedDeleteObject(HGDIOBJ object);
HDC WINAPI CountedGetDC(HWND window);
int WINAPI CountedReleaseDC(HWND window, HDC dc);
HDC WINAPI CountedBeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL WINAPI CountedEndPaint(HWND window, const PAINTSTRUCT* paint);
HWND WINAPI CountedCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                                   int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI CountedDestroyWindow(HWND window);
HGLOBAL WINAPI CountedGlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI CountedGlobalFree(HGLOBAL block);

#ifndef K2V_HANDLE_COUNTS_ONLY
#define CreateBrushIndirect CountedCreateBrushIndirect
#define DeleteObject CountedDeleteObject
#define GetDC CountedGetDC
#define ReleaseDC CountedReleaseDC
#define BeginPaint CountedBeginPaint
#define EndPaint CountedEndPaint
#define CreateWindowExA CountedCreateWindowExA
#define DestroyWindow CountedDestroyWindow
#define GlobalAlloc CountedGlobalAlloc
#define GlobalFree CountedGlobalFree
#endif
