/*
 * Loads the plug-in DLL and fills a table of function pointers from its exports, for tests to call
 * through. Both loaders end in the same resolving step and succeed only when the module and every
 * listed export are found. ExportList holds the names and ordinals on their own, for checks that
 * don't go through the table.
 */
#include "plugin_library.h"

// Pastes the two suffixes on: NAMED(K2V_DDPreStart) becomes {K2V_DDPreStartName,
// K2V_DDPreStartOrdinal}.
#define NAMED(name) {name##Name, name##Ordinal}
const ExportName ExportList[] = {
    NAMED(K2V_DDPostInitialize), NAMED(K2V_DDPreDeinitialize), NAMED(K2V_DDPreStart),
    NAMED(K2V_DDPostStart), NAMED(K2V_DDPreQueue), NAMED(K2V_DDPostQueue),
    NAMED(K2V_DDPreDisplay), NAMED(K2V_DDPostDisplay), NAMED(K2V_DDPrePause),
    NAMED(K2V_DDPostPause), NAMED(K2V_DDConfigure), NAMED(K2V_DDInterlaceStart),
    NAMED(K2V_DDInterlaceStop), NAMED(K2V_DDInterlaceReversed), NAMED(K2V_DDPreDisplayRect),
    NAMED(K2V_DDPostInitializeEx),
};
#undef NAMED
const int ExportCount = sizeof(ExportList) / sizeof(ExportList[0]);

namespace {

// The pointer type comes from the member passed in and nothing checks it against the export, so
// name and member must be paired correctly by hand.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *function != nullptr;
}

// Stops at the first missing export and leaves the later pointers unset, so none should be called
// after false. The module stays loaded until UnloadPlugin.
bool ResolveAll(PluginLibrary* plugin)
{
    HMODULE m = plugin->module;
    if (m == nullptr)
        return false;
    return Resolve(m, K2V_DDPostInitializeName, &plugin->postInitialize) &&
           Resolve(m, K2V_DDPostInitializeExName, &plugin->postInitializeEx) &&
           Resolve(m, K2V_DDPreDeinitializeName, &plugin->preDeinitialize) &&
           Resolve(m, K2V_DDPreStartName, &plugin->preStart) &&
           Resolve(m, K2V_DDPostStartName, &plugin->postStart) &&
           Resolve(m, K2V_DDPreQueueName, &plugin->preQueue) &&
           Resolve(m, K2V_DDPostQueueName, &plugin->postQueue) &&
           Resolve(m, K2V_DDPreDisplayName, &plugin->preDisplay) &&
           Resolve(m, K2V_DDPostDisplayName, &plugin->postDisplay) &&
           Resolve(m, K2V_DDPrePauseName, &plugin->prePause) &&
           Resolve(m, K2V_DDPostPauseName, &plugin->postPause) &&
           Resolve(m, K2V_DDConfigureName, &plugin->configure) &&
           Resolve(m, K2V_DDPreDisplayRectName, &plugin->preDisplayRect) &&
           Resolve(m, K2V_DDInterlaceStartName, &plugin->interlaceStart) &&
           Resolve(m, K2V_DDInterlaceStopName, &plugin->interlaceStop) &&
           Resolve(m, K2V_DDInterlaceReversedName, &plugin->interlaceReversed);
}

// Takes a drive path such as C:\a.dll or one starting with two backslashes as full; sub\a.dll is
// relative.
bool IsFull(const std::wstring& path)
{
    return (path.size() > 2 && path[1] == L':') || path.rfind(L"\\\\", 0) == 0;
}

}  // namespace

bool LoadPlugin(PluginLibrary* plugin)
{
    plugin->module = LoadLibraryA(K2VXJQ_DD_FileName);
    return ResolveAll(plugin);
}

bool LoadPluginFrom(PluginLibrary* plugin, const std::wstring& path)
{
    const std::wstring full = IsFull(path) ? path : ProgramFolder() + path;
    // The altered search path looks for the DLL's own dependencies in its folder first, and needs
    // a full path to do so.
    plugin->module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return ResolveAll(plugin);
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // The + 1 keeps the backslash: C:\t\a.exe gives C:\t\.
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The fresh value also clears every pointer, so a second call does nothing.
void UnloadPlugin(PluginLibrary* plugin)
{
    if (plugin->module != nullptr)
        FreeLibrary(plugin->module);
    *plugin = PluginLibrary();
}
