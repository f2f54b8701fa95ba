#pragma once
// The tracing copy: a K2VXJQ_DD.dll that a host loads in place of the plug-in.
// It loads the real plug-in beside it, forwards every call unchanged and
// writes one line a call to its log, in the trace format of judge/trace_log.h.
#include <windows.h>

#include <stdint.h>

#include <string>

#include "model/host_exports.h"
#include "model/trace_log.h"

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

// Says something once through the debugger's channel, "K2VXJQ_DD trace: ...".
void Announce(const std::string& text);

// The log's file. OpenTraceLog writes its first lines; a log that cannot be
// written is said once and leaves the calls as they are.
void OpenTraceLog(const RealPlugin& real);
void WriteTraceLine(const std::string& line);
void CloseTraceLog();

// One surface, as far as the plug-in's own calls told of it; nothing asked,
// nothing said (SurfaceNotGiven).
struct LearnedSurface;
void DescribeLearned(const LearnedSurface& learned, TracedSurface* described);

// The display as the calling thread sees it. Unless fresh, the system's DPI
// and the display mode may be those read up to a second before.
void DescribeDisplay(bool fresh, TracedDisplay* described);
