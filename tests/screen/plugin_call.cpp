/*
 * Finds the call by comparing names: the three interlace commands first, which are given no
 * surfaces, then the four hooks, which share one signature and so can be picked as a pointer and
 * called in one place.
 */
#include "plugin_call.h"

#include <string.h>

int32_t CallPlugin(const PluginLibrary& plugin, const char* name, IDirectDrawSurface* primary,
                   IDirectDrawSurface* target)
{
    if (strcmp(name, "K2V_DDInterlaceStart") == 0)
        return plugin.interlaceStart(0, 0);
    if (strcmp(name, "K2V_DDInterlaceStop") == 0)
        return plugin.interlaceStop(0, 0);
    if (strcmp(name, "K2V_DDInterlaceReversed") == 0)
        return plugin.interlaceReversed(0, 0, 1);
    LifecycleHook hook = strcmp(name, "K2V_DDPostStart") == 0      ? plugin.postStart
                         : strcmp(name, "K2V_DDPostDisplay") == 0  ? plugin.postDisplay
                         : strcmp(name, "K2V_DDPrePause") == 0     ? plugin.prePause
                         : strcmp(name, "K2V_DDPreDeinitialize") == 0 ? plugin.preDeinitialize
                                                                   : nullptr;
    // Reached with null when no name matched, so a misspelt name ends as -1 without any call.
    if (hook == nullptr)
        return -1;
    return hook(0, 0, 0, primary, target);
}
