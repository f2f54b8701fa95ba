#pragma once
// The plug-in's exported entry points. All are cdecl: the host removes the
// arguments, so it may pass more than an export reads. Arguments that no
// export reads are left unnamed.
#include <stdint.h>

struct HostSurface;

#define K2V_EXPORT extern "C"

K2V_EXPORT int32_t K2V_DDPostInitialize(uint32_t, uint32_t slot, uint32_t, HostSurface*, HostSurface*);
K2V_EXPORT int32_t K2V_DDPostInitializeEx(uint32_t, uint32_t slot, uint32_t, HostSurface*, HostSurface*);
K2V_EXPORT int32_t K2V_DDPreDeinitialize(uint32_t, uint32_t slot, uint32_t, HostSurface* formatSurface,
                                         HostSurface* targetSurface);
K2V_EXPORT int32_t K2V_DDPreStart(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*);
K2V_EXPORT int32_t K2V_DDPostStart(uint32_t, uint32_t slot, uint32_t, HostSurface* formatSurface,
                                   HostSurface* targetSurface);
K2V_EXPORT int32_t K2V_DDPreQueue(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*, uint32_t, uint32_t,
                                  uint32_t* queueValue);
K2V_EXPORT int32_t K2V_DDPostQueue(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*);
K2V_EXPORT int32_t K2V_DDPreDisplay(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*);
K2V_EXPORT int32_t K2V_DDPostDisplay(uint32_t, uint32_t slot, uint32_t, HostSurface* formatSurface,
                                     HostSurface* targetSurface);
K2V_EXPORT int32_t K2V_DDPreDisplayRect(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*);
K2V_EXPORT int32_t K2V_DDPrePause(uint32_t, uint32_t slot, uint32_t, HostSurface* formatSurface,
                                  HostSurface* targetSurface);
K2V_EXPORT int32_t K2V_DDPostPause(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*);
K2V_EXPORT int32_t K2V_DDConfigure(uint32_t, uint32_t, uint32_t, HostSurface*, HostSurface*);

K2V_EXPORT int32_t K2V_DDInterlaceStart(uint32_t, uint32_t slot);
K2V_EXPORT int32_t K2V_DDInterlaceStop(uint32_t, uint32_t slot);
K2V_EXPORT int32_t K2V_DDInterlaceReversed(uint32_t, uint32_t slot, uint32_t direction);
