#pragma once
// The tracing copy: a K2VXJQ_DD.dll that a host loads in place of the plug-in.
// It loads the real plug-in beside it, forwards every call unchanged and
// writes one line a call to its log (the columns are in trace_log.cpp).
#include <windows.h>

#include <stdint.h>

#include <string>

#include "judge/host_exports.h"

// The real plug-in, decided once, at the first call.
// Plain memory only: nothing of the copy's runs when it is loaded.
struct RealPlugin {
    HMODULE module;
    FARPROC exports[ExportIdCount];  // in ordinal order, as HostExports
    bool available;
    char path[1024];    // UTF-8: the one it was loaded from, or tried
    char reason[1024];  // UTF-8: why it is not available
};

// Loads the real plug-in and opens the log, once for the process, whichever
// thread calls first; the others wait for it.
const RealPlugin& TheRealPlugin();
// At unload: gives the real plug-in back, so that loading the copy again
// starts it afresh, as loading the plug-in itself would.
void ReleaseTheRealPlugin();

// The copy's own file name, and its folder with a trailing backslash.
std::wstring OwnModulePath(HMODULE* self);
std::wstring FolderOf(const std::wstring& path);
bool IsFullPath(const std::wstring& path);
std::string Utf8(const std::wstring& text);
// A text that may go in a field of the log: no comma, quote or line break.
std::string FieldText(const std::string& text);

// Says something once through the debugger's channel, "K2VXJQ_DD trace: ...".
void Announce(const std::string& text);

// The log. OpenTraceLog writes its first lines; a log that cannot be
// written is said once and leaves the calls as they are.
void OpenTraceLog(const RealPlugin& real);
void WriteTraceLine(const char* line, size_t length);
void CloseTraceLog();

// The words of the target and format columns for one surface, read with its
// GetSurfaceDesc, and what the warnings need of it.
struct SurfaceWords {
    char text[96];
    bool read;        // GetSurfaceDesc answered DD_OK
    bool onScreen;    // the primary surface, or its front buffer
    uint32_t bitsPerPixel;
};
void DescribeSurface(void* surface, SurfaceWords* words);

// The display column for the calling thread, and whether the thread is
// unaware of DPI on a desktop scaled above 96. Unless fresh, the system's
// DPI and the display mode may be those read up to a second before.
struct DisplayWords {
    char text[128];
    bool unawareOnScaledDesktop;
    uint32_t dpi;
};
void DescribeDisplay(bool fresh, DisplayWords* words);
