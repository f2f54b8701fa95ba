#include "host/host_plugin.h"

#include "K2VXJQ_DD.h"

namespace {

template <typename Function>
Function As(FARPROC address)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

bool LoadHostPlugin(const std::string& path, HostPlugin* plugin, std::string* error)
{
    return ResolveHostPlugin(LoadLibraryA(path.c_str()), path, plugin, error);
}

bool ResolveHostPlugin(HMODULE module, const std::string& path, HostPlugin* plugin, std::string* error)
{
    plugin->module = module;
    if (plugin->module == nullptr) {
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    std::string missing;
    for (int id = 0; id < ExportIdCount; ++id) {
        plugin->exports[id] = GetProcAddress(plugin->module, HostExports[id].name);
        if (plugin->exports[id] == nullptr)
            missing += std::string(missing.empty() ? "" : ", ") + HostExports[id].name;
    }
    if (!missing.empty()) {
        *error = path + " does not export " + missing;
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
        return As<K2V_QueueHookProc>(address)(0, call.slot, 0, formatSurface, targetSurface, 0, 0, queueValue);
    case InterlaceCommand:
        return As<K2V_InterlaceCommandProc>(address)(0, call.slot);
    case ReversedCommand:
        return As<K2V_ReversedCommandProc>(address)(0, call.slot, call.third);
    default:
        return As<K2V_LifecycleHookProc>(address)(0, call.slot, 0, formatSurface, targetSurface);
    }
}
