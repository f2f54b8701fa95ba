/*
 * Turns an export's name into one call on the given surfaces, with -1 for names that are neither
 * painting hooks nor interlace commands.
 */
#include "plugin_call.h"

int32_t CallPlugin(const PluginLibrary& plugin, const char* name, IDirectDrawSurface* primary,
                   IDirectDrawSurface* target)
{
    const int id = FindExport(name);
    if (id < 0 || (!IsPaintingHook(id) && !IsInterlaceCommand(id)))
        return -1;
    // K2V_DDInterlaceReversed in its reversed direction.
    const ScenarioCall call = {id, 0, 1, 0};
    return CallPlugin(plugin.host, call, primary, target, nullptr);
}
