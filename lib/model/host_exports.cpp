/*
 * Ties each export's id to its name, ordinal and argument layout in one table, and answers
 * questions about ids from it. The compiler checks the table's length and order, so the other code
 * can index HostExports by id without a search. FindExport goes the other way, from a name to an
 * id, and its -1 has to be caught before the result is used as an index.
 */
#include "model/host_exports.h"

#include <string.h>

#include "K2VXJQ_DD.h"

constexpr HostExport HostExports[ExportIdCount] = {
    {K2V_DDPostInitializeName, K2V_DDPostInitializeOrdinal, LifecycleHook},
    {K2V_DDPreDeinitializeName, K2V_DDPreDeinitializeOrdinal, LifecycleHook},
    {K2V_DDPreStartName, K2V_DDPreStartOrdinal, LifecycleHook},
    {K2V_DDPostStartName, K2V_DDPostStartOrdinal, LifecycleHook},
    {K2V_DDPreQueueName, K2V_DDPreQueueOrdinal, QueueHook},
    {K2V_DDPostQueueName, K2V_DDPostQueueOrdinal, LifecycleHook},
    {K2V_DDPreDisplayName, K2V_DDPreDisplayOrdinal, LifecycleHook},
    {K2V_DDPostDisplayName, K2V_DDPostDisplayOrdinal, LifecycleHook},
    {K2V_DDPrePauseName, K2V_DDPrePauseOrdinal, LifecycleHook},
    {K2V_DDPostPauseName, K2V_DDPostPauseOrdinal, LifecycleHook},
    {K2V_DDConfigureName, K2V_DDConfigureOrdinal, LifecycleHook},
    {K2V_DDInterlaceStartName, K2V_DDInterlaceStartOrdinal, InterlaceCommand},
    {K2V_DDInterlaceStopName, K2V_DDInterlaceStopOrdinal, InterlaceCommand},
    {K2V_DDInterlaceReversedName, K2V_DDInterlaceReversedOrdinal, ReversedCommand},
    {K2V_DDPreDisplayRectName, K2V_DDPreDisplayRectOrdinal, LifecycleHook},
    {K2V_DDPostInitializeExName, K2V_DDPostInitializeExOrdinal, LifecycleHook},
};

namespace {

// An export's id is its place in this table, and the table runs in the
// public header's ordinal order: an id is its export's ordinal less one.
constexpr bool InOrdinalOrder()
{
    // Id 0 must have ordinal 1 and id 15 ordinal 16. An entry missing at the end would be
    // zero-filled, and its ordinal 0 would fail here.
    for (int id = 0; id < ExportIdCount; ++id)
        if (HostExports[id].ordinal != id + 1)
            return false;
    return true;
}

}  // namespace

static_assert(ExportIdCount == K2VXJQ_DD_ExportCount, "one entry for each export");
static_assert(InOrdinalOrder(), "the entries in the public header's ordinal order");

bool IsPaintingHook(int id)
{
    return id == PreDeinitialize || id == PostStart || id == PostDisplay || id == PrePause;
}

// The id indexes the table unchecked, so -1 must not reach this; IsPaintingHook merely compares
// and answers false for it.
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
