/*
 * Loads the plug-in DLL, fills a table of typed function pointers from its exports, and later
 * frees the DLL and clears that table. The list of names and ordinals is separate data: loading
 * goes by names of its own, so a new export has to be added in both places.
 */
#include "plugin_library.h"

// External linkage comes from the header's extern declaration; a const array is otherwise local to
// its file.
const ExportName ExportList[] = {
    {"K2V_DDPostInitialize", 1}, {"K2V_DDPreDeinitialize", 2}, {"K2V_DDPreStart", 3},
    {"K2V_DDPostStart", 4},      {"K2V_DDPreQueue", 5},        {"K2V_DDPostQueue", 6},
    {"K2V_DDPreDisplay", 7},     {"K2V_DDPostDisplay", 8},     {"K2V_DDPrePause", 9},
    {"K2V_DDPostPause", 10},     {"K2V_DDConfigure", 11},      {"K2V_DDInterlaceStart", 12},
    {"K2V_DDInterlaceStop", 13}, {"K2V_DDInterlaceReversed", 14}, {"K2V_DDPreDisplayRect", 15},
    {"K2V_DDPostInitializeEx", 16},
};
// Counted here because the header declares the array without a bound; the 16 entries give 16.
const int ExportCount = sizeof(ExportList) / sizeof(ExportList[0]);

namespace {

// The pointer type is deduced from the field passed in, so nothing checks it against the export's
// real signature.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *function != nullptr;
}

}  // namespace

bool LoadPlugin(PluginLibrary* plugin)
{
    plugin->module = LoadLibraryA("K2VXJQ_DD.dll");
    if (plugin->module == nullptr)
        return false;
    HMODULE m = plugin->module;
    // Stops at the first missing name, leaving later pointers unset but the module loaded, for
    // UnloadPlugin to free.
    return Resolve(m, "K2V_DDPostInitialize", &plugin->postInitialize) &&
           Resolve(m, "K2V_DDPostInitializeEx", &plugin->postInitializeEx) &&
           Resolve(m, "K2V_DDPreDeinitialize", &plugin->preDeinitialize) &&
           Resolve(m, "K2V_DDPreStart", &plugin->preStart) && Resolve(m, "K2V_DDPostStart", &plugin->postStart) &&
           Resolve(m, "K2V_DDPreQueue", &plugin->preQueue) && Resolve(m, "K2V_DDPostQueue", &plugin->postQueue) &&
           Resolve(m, "K2V_DDPreDisplay", &plugin->preDisplay) &&
           Resolve(m, "K2V_DDPostDisplay", &plugin->postDisplay) && Resolve(m, "K2V_DDPrePause", &plugin->prePause) &&
           Resolve(m, "K2V_DDPostPause", &plugin->postPause) && Resolve(m, "K2V_DDConfigure", &plugin->configure) &&
           Resolve(m, "K2V_DDPreDisplayRect", &plugin->preDisplayRect) &&
           Resolve(m, "K2V_DDInterlaceStart", &plugin->interlaceStart) &&
           Resolve(m, "K2V_DDInterlaceStop", &plugin->interlaceStop) &&
           Resolve(m, "K2V_DDInterlaceReversed", &plugin->interlaceReversed);
}

void UnloadPlugin(PluginLibrary* plugin)
{
    // Accepts a failed load; the value-initialised copy nulls every pointer, so a second call does
    // nothing.
    if (plugin->module != nullptr)
        FreeLibrary(plugin->module);
    *plugin = PluginLibrary();
}
