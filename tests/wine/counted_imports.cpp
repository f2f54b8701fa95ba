/*
 * Redirects a loaded DLL's imports to counting functions by rewriting its import address table in
 * memory. CountImports walks the module's import descriptors, CounterFor looks each imported name
 * up in a fixed table, and PointSlot overwrites the matching slot. The module must already be
 * loaded, since the loader fills the slots, and calls it made before this are not counted.
 */
#include "counted_imports.h"

#include <string.h>

namespace {

// The name is compared exactly, case and any A suffix included, and without regard to the DLL it
// is imported from.
struct CountedFunction {
    const char* name;
    void* counter;
};

const CountedFunction CountedFunctions[] = {
    {"CreateBrushIndirect", reinterpret_cast<void*>(CountedCreateBrushIndirect)},
    {"DeleteObject", reinterpret_cast<void*>(CountedDeleteObject)},
    {"GetDC", reinterpret_cast<void*>(CountedGetDC)},
    {"ReleaseDC", reinterpret_cast<void*>(CountedReleaseDC)},
    {"BeginPaint", reinterpret_cast<void*>(CountedBeginPaint)},
    {"EndPaint", reinterpret_cast<void*>(CountedEndPaint)},
    {"CreateWindowExA", reinterpret_cast<void*>(CountedCreateWindowExA)},
    {"DestroyWindow", reinterpret_cast<void*>(CountedDestroyWindow)},
    {"GlobalAlloc", reinterpret_cast<void*>(CountedGlobalAlloc)},
    {"GlobalFree", reinterpret_cast<void*>(CountedGlobalFree)},
};

void* CounterFor(const char* name)
{
    for (const CountedFunction& function : CountedFunctions)
        if (strcmp(function.name, name) == 0)
            return function.counter;
    return nullptr;
}

void PointSlot(ULONG_PTR* slot, void* counter)
{
    // The page holding the slot may be read-only, so it is made writable for the one store and
    // then given its former access back.
    DWORD access = 0;
    VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &access);
    *slot = reinterpret_cast<ULONG_PTR>(counter);
    VirtualProtect(slot, sizeof(*slot), access, &access);
}

}  // namespace

// Each imported DLL's names (the lookup table) run beside the slots the
// loader filled in (the address table), entry for entry.
int CountImports(HMODULE module)
{
    // A module handle is the address the image is mapped at, and the offsets in its headers count
    // from there.
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const IMAGE_NT_HEADERS* headers =
        reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int pointed = 0;
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal has no name to look up. The loop header still advances names
            // and slots together, so they stay paired.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            void* counter = CounterFor(reinterpret_cast<const char*>(byName->Name));
            if (counter != nullptr) {
                PointSlot(&slots->u1.Function, counter);
                // Counts slots, not distinct functions.
                ++pointed;
            }
        }
    }
    return pointed;
}
