/*
 * Ties the plug-in's export names to their ids and call kinds, and finds an id by name.
 */
#include "host_exports.h"

#include <string.h>

// The row number is the id, so the order must follow the ids. CallPlugin picks the function type
// by kind: a wrong kind would pass the wrong arguments.
const HostExport HostExports[ExportIdCount] = {
    {"K2V_DDPostInitialize", LifecycleHook},    {"K2V_DDPreDeinitialize", LifecycleHook},
    {"K2V_DDPreStart", LifecycleHook},          {"K2V_DDPostStart", LifecycleHook},
    {"K2V_DDPreQueue", QueueHook},              {"K2V_DDPostQueue", LifecycleHook},
    {"K2V_DDPreDisplay", LifecycleHook},        {"K2V_DDPostDisplay", LifecycleHook},
    {"K2V_DDPrePause", LifecycleHook},          {"K2V_DDPostPause", LifecycleHook},
    {"K2V_DDConfigure", LifecycleHook},         {"K2V_DDInterlaceStart", InterlaceCommand},
    {"K2V_DDInterlaceStop", InterlaceCommand},  {"K2V_DDInterlaceReversed", ReversedCommand},
    {"K2V_DDPreDisplayRect", LifecycleHook},    {"K2V_DDPostInitializeEx", LifecycleHook},
};

// Compares exactly, case included. Check for -1 before using the result as an index.
int FindExport(const char* name)
{
    for (int id = 0; id < ExportIdCount; ++id)
        if (strcmp(HostExports[id].name, name) == 0)
            return id;
    return -1;
}
