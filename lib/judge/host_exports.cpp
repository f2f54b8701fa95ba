/*
 * Holds the table of the plug-in's exports, indexed by export id, and answers questions about an
 * id or a name from it.
 */
#include "judge/host_exports.h"

#include <string.h>

#include "K2VXJQ_DD.h"

// The entries must stand in the order of the ids, because the position is the id. A missing entry
// would leave a null name for FindExport to compare.
const HostExport HostExports[ExportIdCount] = {
    {K2V_DDPostInitializeName, LifecycleHook},    {K2V_DDPreDeinitializeName, LifecycleHook},
    {K2V_DDPreStartName, LifecycleHook},          {K2V_DDPostStartName, LifecycleHook},
    {K2V_DDPreQueueName, QueueHook},              {K2V_DDPostQueueName, LifecycleHook},
    {K2V_DDPreDisplayName, LifecycleHook},        {K2V_DDPostDisplayName, LifecycleHook},
    {K2V_DDPrePauseName, LifecycleHook},          {K2V_DDPostPauseName, LifecycleHook},
    {K2V_DDConfigureName, LifecycleHook},         {K2V_DDInterlaceStartName, InterlaceCommand},
    {K2V_DDInterlaceStopName, InterlaceCommand},  {K2V_DDInterlaceReversedName, ReversedCommand},
    {K2V_DDPreDisplayRectName, LifecycleHook},    {K2V_DDPostInitializeExName, LifecycleHook},
};

bool IsPaintingHook(int id)
{
    return id == PreDeinitialize || id == PostStart || id == PostDisplay || id == PrePause;
}

// The id indexes the table unchecked, so FindExport's -1 must not reach here.
bool IsInterlaceCommand(int id)
{
    return HostExports[id].kind == InterlaceCommand || HostExports[id].kind == ReversedCommand;
}

int FindExport(const char* name)
{
    for (int id = 0; id < ExportIdCount; ++id)
        if (strcmp(HostExports[id].name, name) == 0)
            return id;
    return -1;
}
