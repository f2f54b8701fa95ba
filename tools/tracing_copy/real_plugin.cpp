// Finding, loading and resolving the real plug-in. It is decided once, at the
// first call, never at load: a DLL's entry point may not load others. The
// real one is loaded by its full path, never through the search order, which
// would find this copy again or a stranger's DLL.
#include <stdio.h>

#include "tracing_copy.h"

namespace {

const wchar_t RealFileName[] = L"K2VXJQ_DD.real.dll";

INIT_ONCE decided = INIT_ONCE_STATIC_INIT;
RealPlugin real;

void Refuse(const std::string& reason)
{
    snprintf(real.reason, sizeof(real.reason), "%s", TraceFieldText(reason).c_str());
}

std::string LastErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string said = text != nullptr ? Utf8(text) : std::string();
    LocalFree(text);
    while (!said.empty() && (said.back() == '\r' || said.back() == '\n' || said.back() == ' ' || said.back() == '.'))
        said.pop_back();
    char number[32];
    snprintf(number, sizeof(number), "error %lu", static_cast<unsigned long>(error));
    return said.empty() ? number : std::string(number) + " (" + said + ")";
}

// K2V_TRACE_REAL, when set, names the real plug-in; it must be a full path.
bool ChooseRealPath(std::wstring* path)
{
    wchar_t named[4096];
    const DWORD length = GetEnvironmentVariableW(L"K2V_TRACE_REAL", named, ARRAYSIZE(named));
    if (length == 0 || length >= ARRAYSIZE(named)) {
        *path = FolderOf(OwnModulePath(nullptr)) + RealFileName;
        return true;
    }
    *path = named;
    if (!IsFullPath(*path)) {
        Refuse("K2V_TRACE_REAL is not a full path: " + Utf8(*path));
        return false;
    }
    return true;
}

bool LoadReal(const std::wstring& path)
{
    // Its own imports are looked for in its folder first, as they would be
    // for the plug-in in the host's folder.
    real.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (real.module == nullptr) {
        Refuse("cannot load " + Utf8(path) + ": " + LastErrorText(GetLastError()));
        return false;
    }
    HMODULE self = nullptr;
    OwnModulePath(&self);
    if (real.module == self) {
        FreeLibrary(real.module);
        real.module = nullptr;
        Refuse("cannot load " + Utf8(path) + ": it is this tracing copy itself");
        return false;
    }
    return true;
}

bool ResolveExports()
{
    for (int id = 0; id < ExportIdCount; ++id) {
        real.exports[id] = GetProcAddress(real.module, HostExports[id].name);
        if (real.exports[id] == nullptr) {
            Refuse("cannot use " + std::string(real.path) + ": it has no export " + HostExports[id].name);
            FreeLibrary(real.module);
            real.module = nullptr;
            return false;
        }
    }
    return true;
}

BOOL CALLBACK Decide(INIT_ONCE*, void*, void**)
{
    std::wstring path;
    const bool chosen = ChooseRealPath(&path);
    snprintf(real.path, sizeof(real.path), "%s", TraceFieldText(Utf8(path)).c_str());
    real.available = chosen && LoadReal(path) && ResolveExports();
    OpenTraceLog(real);
    if (!real.available)
        Announce("real plug-in unavailable, every export returns ErrTargetUnavailable: " + std::string(real.reason));
    return TRUE;
}

}  // namespace

const RealPlugin& TheRealPlugin()
{
    InitOnceExecuteOnce(&decided, Decide, nullptr, nullptr);
    return real;
}

void ReleaseTheRealPlugin()
{
    CloseTraceLog();
    if (real.module != nullptr)
        FreeLibrary(real.module);
    real.module = nullptr;
}
