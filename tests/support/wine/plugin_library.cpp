/*
 * Loads the plug-in DLL and turns its resolved exports into typed function pointers. Both loaders
 * end in ResolveAll, which fills the host record first, since Take reads each address from it by
 * export number. UnloadPlugin then clears the whole record, so no pointer into the unloaded DLL
 * stays behind.
 */
#include "plugin_library.h"

namespace {

template <typename Function>
void Take(const HostPlugin& host, int id, Function* function)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(host.exports[id]));
}

bool ResolveAll(HMODULE module, PluginLibrary* plugin)
{
    std::string error;
    if (!ResolveHostPlugin(module, K2VXJQ_DD_FileName, &plugin->host, &error))
        return false;
    plugin->module = module;
    const HostPlugin& host = plugin->host;
    Take(host, PostInitialize, &plugin->postInitialize);
    Take(host, PostInitializeEx, &plugin->postInitializeEx);
    Take(host, PreDeinitialize, &plugin->preDeinitialize);
    Take(host, PreStart, &plugin->preStart);
    Take(host, PostStart, &plugin->postStart);
    Take(host, PreQueue, &plugin->preQueue);
    Take(host, PostQueue, &plugin->postQueue);
    Take(host, PreDisplay, &plugin->preDisplay);
    Take(host, PostDisplay, &plugin->postDisplay);
    Take(host, PrePause, &plugin->prePause);
    Take(host, PostPause, &plugin->postPause);
    Take(host, Configure, &plugin->configure);
    Take(host, PreDisplayRect, &plugin->preDisplayRect);
    Take(host, InterlaceStart, &plugin->interlaceStart);
    Take(host, InterlaceStop, &plugin->interlaceStop);
    Take(host, InterlaceReversed, &plugin->interlaceReversed);
    return true;
}

bool IsFull(const std::wstring& path)
{
    // A drive letter or a leading double backslash makes a path full: Z:\a.dll is, sub\a.dll is
    // not.
    return (path.size() > 2 && path[1] == L':') || path.rfind(L"\\\\", 0) == 0;
}

}  // namespace

bool LoadPlugin(PluginLibrary* plugin)
{
    return ResolveAll(LoadLibraryA(K2VXJQ_DD_FileName), plugin);
}

bool LoadPluginFrom(PluginLibrary* plugin, const std::wstring& path)
{
    const std::wstring full = IsFull(path) ? path : ProgramFolder() + path;
    // This flag needs a full path; it makes the search for the DLL's own dependencies start in the
    // DLL's folder, not the program's.
    return ResolveAll(LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), plugin);
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps the last backslash, so a relative path can be appended directly: C:\t\run.exe gives
    // C:\t\.
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

void UnloadPlugin(PluginLibrary* plugin)
{
    UnloadHostPlugin(&plugin->host);
    *plugin = PluginLibrary();
}
