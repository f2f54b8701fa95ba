#pragma once
// The built K2VXJQ_DD.dll, loaded as every host here loads it
// (host/host_plugin.h), with its exports as typed pointers for the tests
// that call them one by one.
#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "K2VXJQ_DD.h"  // the exports' result codes, names, ordinals and pointer types
#include "host/host_plugin.h"

// The ten rows of each code, top row first, as the display equipment sees them.
inline const COLORREF Black = RGB(0, 0, 0), Red = RGB(255, 0, 0), Green = RGB(0, 255, 0),
                      Yellow = RGB(255, 255, 0);
inline const std::vector<COLORREF> StartRows = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Green, Green};
inline const std::vector<COLORREF> InterlaceRows = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Red, Red};
inline const std::vector<COLORREF> StopRows = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Black, Black};

struct PluginLibrary {
    HostPlugin host;
    HMODULE module = nullptr;
    K2V_LifecycleHookProc postInitialize, postInitializeEx, preDeinitialize, preStart, postStart, postQueue, preDisplay,
        postDisplay, prePause, postPause, configure, preDisplayRect;
    K2V_QueueHookProc preQueue;
    K2V_InterlaceCommandProc interlaceStart, interlaceStop;
    K2V_ReversedCommandProc interlaceReversed;
};

// Loads the DLL from the test program's own folder; false if it or an
// export is missing.
bool LoadPlugin(PluginLibrary* plugin);
// Loads the DLL at this path, full or relative to the test program's folder.
bool LoadPluginFrom(PluginLibrary* plugin, const std::wstring& path);
// The test program's folder, with a trailing backslash.
std::wstring ProgramFolder();
void UnloadPlugin(PluginLibrary* plugin);
