#pragma once
// The built K2VXJQ_DD.dll, loaded as a host loads it, with its exports
// resolved by name.
#include <windows.h>

#include <stdint.h>

typedef int32_t(__cdecl* LifecycleHook)(uint32_t, uint32_t, uint32_t, void*, void*);
typedef int32_t(__cdecl* InterlaceCommand)(uint32_t, uint32_t);
typedef int32_t(__cdecl* ReversedCommand)(uint32_t, uint32_t, uint32_t);
typedef int32_t(__cdecl* QueueHook)(uint32_t, uint32_t, uint32_t, void*, void*, uint32_t, uint32_t, uint32_t*);

struct ExportName {
    const char* name;
    WORD ordinal;
};

extern const ExportName ExportList[];
extern const int ExportCount;

struct PluginLibrary {
    HMODULE module = nullptr;
    LifecycleHook postInitialize, postInitializeEx, preDeinitialize, preStart, postStart, postQueue, preDisplay,
        postDisplay, prePause, postPause, configure, preDisplayRect;
    QueueHook preQueue;
    InterlaceCommand interlaceStart, interlaceStop;
    ReversedCommand interlaceReversed;
};

// Loads the DLL from the test program's own folder; false if it or an
// export is missing.
bool LoadPlugin(PluginLibrary* plugin);
void UnloadPlugin(PluginLibrary* plugin);
