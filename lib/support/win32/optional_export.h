#pragma once
// Functions that not every Windows has (the DPI calls, the precise clock,
// desktop duplication), looked up at run time so that the programs load on
// any Windows, into typed pointers: null where the system lacks one.
#include <windows.h>

// From a module the caller holds.
template <typename Function>
Function OptionalExport(HMODULE module, const char* name)
{
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// From a system module, loaded if the process has not loaded it yet; it
// stays loaded.
template <typename Function>
Function OptionalExport(const char* module, const char* name)
{
    HMODULE loaded = GetModuleHandleA(module);
    if (loaded == nullptr)
        loaded = LoadLibraryA(module);
    return OptionalExport<Function>(loaded, name);
}
