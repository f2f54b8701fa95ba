/*
 * Loads the plug-in DLL, looks up the exports named in HostExports and calls them with the
 * arguments their kind takes. LoadHostPlugin succeeds only with a full set of addresses, so
 * CallPlugin can use them without a check.
 */
#include "host_plugin.h"

namespace {

// These types must match the exports in parameters and calling convention, as a cast address gets
// no check from the compiler.
typedef int32_t(__cdecl* LifecycleFunction)(uint32_t, uint32_t, uint32_t, void*, void*);
typedef int32_t(__cdecl* QueueFunction)(uint32_t, uint32_t, uint32_t, void*, void*, uint32_t, uint32_t, uint32_t*);
typedef int32_t(__cdecl* InterlaceFunction)(uint32_t, uint32_t);
typedef int32_t(__cdecl* ReversedFunction)(uint32_t, uint32_t, uint32_t);

template <typename Function>
Function As(FARPROC address)
{
    // The step through void* avoids compiler warnings about casts between unlike function types.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

bool LoadHostPlugin(const std::string& path, HostPlugin* plugin, std::string* error)
{
    plugin->module = LoadLibraryA(path.c_str());
    if (plugin->module == nullptr) {
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Collects the missing names instead of stopping at the first, so one message lists them
    // together.
    std::string missing;
    for (int id = 0; id < ExportIdCount; ++id) {
        plugin->exports[id] = GetProcAddress(plugin->module, HostExports[id].name);
        if (plugin->exports[id] == nullptr)
            missing += std::string(missing.empty() ? "" : ", ") + HostExports[id].name;
    }
    if (!missing.empty()) {
        *error = path + " does not export " + missing;
        // Also clears the addresses already found, which would point into an unloaded module.
        UnloadHostPlugin(plugin);
        return false;
    }
    return true;
}

void UnloadHostPlugin(HostPlugin* plugin)
{
    if (plugin->module != nullptr)
        FreeLibrary(plugin->module);
    *plugin = HostPlugin();
}

int32_t CallPlugin(const HostPlugin& plugin, const ScenarioCall& call, void* formatSurface, void* targetSurface,
                   uint32_t* queueValue)
{
    const FARPROC address = plugin.exports[call.exportId];
    switch (HostExports[call.exportId].kind) {
    case QueueHook:
        // Only this kind receives queueValue; for the others the caller's value stays as it was.
        return As<QueueFunction>(address)(0, call.slot, 0, formatSurface, targetSurface, 0, 0, queueValue);
    case InterlaceCommand:
        return As<InterlaceFunction>(address)(0, call.slot);
    case ReversedCommand:
        return As<ReversedFunction>(address)(0, call.slot, call.third);
    default:
        return As<LifecycleFunction>(address)(0, call.slot, 0, formatSurface, targetSurface);
    }
}
