#pragma once
// The plug-in DLL as every host of this project loads and calls it (k2vhost,
// the screen tests' host, the benchmarks' and the Wine tests' hosts):
// LoadLibrary, then each of the sixteen exports by its name in HostExports,
// called with its export's argument layout.
#include <windows.h>

#include <stdint.h>

#include <string>

#include "model/host_exports.h"
#include "model/scenario.h"

struct HostPlugin {
    HMODULE module = nullptr;
    FARPROC exports[ExportIdCount] = {};
};

// False, with the reason, when the DLL does not load or lacks an export.
bool LoadHostPlugin(const std::string& path, HostPlugin* plugin, std::string* error);
// The same for a module loaded otherwise; on failure it is freed.
bool ResolveHostPlugin(HMODULE module, const std::string& path, HostPlugin* plugin, std::string* error);
void UnloadHostPlugin(HostPlugin* plugin);

// Makes one call with the argument layout of its export: the host's format
// and target surfaces for the lifecycle hooks, and the queue value for
// K2V_DDPreQueue's eighth argument.
int32_t CallPlugin(const HostPlugin& plugin, const ScenarioCall& call, void* formatSurface, void* targetSurface,
                   uint32_t* queueValue);
