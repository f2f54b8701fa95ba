#pragma once
// The built K2VXJQ_DD.dll, loaded as a host loads it, with its exports
// resolved by name.
#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "K2VXJQ_DD.h"  // the exports' result codes, names, ordinals and pointer types

// The ten rows of each code, top row first, as the display equipment sees them.
inline const COLORREF Black = RGB(0, 0, 0), Red = RGB(255, 0, 0), Green = RGB(0, 255, 0),
                      Yellow = RGB(255, 255, 0);
inline const std::vector<COLORREF> StartRows = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Green, Green};
inline const std::vector<COLORREF> InterlaceRows = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Red, Red};
inline const std::vector<COLORREF> StopRows = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Black, Black};

typedef K2V_LifecycleHookProc LifecycleHook;
typedef K2V_InterlaceCommandProc InterlaceCommand;
typedef K2V_ReversedCommandProc ReversedCommand;
typedef K2V_QueueHookProc QueueHook;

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
// Loads the DLL at this path, full or relative to the test program's folder.
bool LoadPluginFrom(PluginLibrary* plugin, const std::wstring& path);
// The test program's folder, with a trailing backslash.
std::wstring ProgramFolder();
void UnloadPlugin(PluginLibrary* plugin);
