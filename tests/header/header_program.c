/*
 * A host written from include/K2VXJQ_DD.h alone, in C89: it loads the built
 * DLL, resolves every export by name and by ordinal into the header's pointer
 * types and calls each one with arguments that paint nothing, so that it
 * returns at once. Exits with the number of failed checks.
 */
#include <windows.h>

#include <stdio.h>

#include "K2VXJQ_DD.h"

static int failures = 0;

static void Check(int ok, const char* what, const char* name)
{
    if (!ok) {
        printf("FAIL: %s: %s\n", name, what);
        ++failures;
    }
}

/* The export under its name, after checking that its ordinal gives the same. */
static FARPROC Resolve(HMODULE module, const char* name, WORD ordinal)
{
    FARPROC byName = GetProcAddress(module, name);
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    Check(byName != NULL, "not exported by name", name);
    Check(byOrdinal == byName, "its ordinal gives another address", name);
    return byName;
}

#define RESOLVE(module, export) ((export##Proc)Resolve(module, export##Name, export##Ordinal))

/* Slot 1 is never initialised here, slot 4 is outside the table and the
   interlace commands serve slot 0 alone: no call below paints or holds. */
static void CallLifecycleHooks(HMODULE module)
{
    uint32_t queueValue = 77;
    Check(RESOLVE(module, K2V_DDPostInitialize)(0, 4, 0, NULL, NULL) == ErrBadSlot, "slot 4", "K2V_DDPostInitialize");
    Check(RESOLVE(module, K2V_DDPostInitializeEx)(0, 4, 0, NULL, NULL) == ErrBadSlot, "slot 4",
          "K2V_DDPostInitializeEx");
    Check(RESOLVE(module, K2V_DDPreDeinitialize)(0, 4, 0, NULL, NULL) == ErrBadSlot, "slot 4",
          "K2V_DDPreDeinitialize");
    Check(RESOLVE(module, K2V_DDPreStart)(0, 1, 0, NULL, NULL) == ResultOk, "slot 1", "K2V_DDPreStart");
    Check(RESOLVE(module, K2V_DDPostStart)(0, 1, 0, NULL, NULL) == ResultOk, "slot 1", "K2V_DDPostStart");
    Check(RESOLVE(module, K2V_DDPreQueue)(0, 1, 0, NULL, NULL, 6, 7, &queueValue) == ResultOk && queueValue == 0,
          "clears the queue value", "K2V_DDPreQueue");
    Check(RESOLVE(module, K2V_DDPostQueue)(0, 1, 0, NULL, NULL) == ResultOk, "slot 1", "K2V_DDPostQueue");
    Check(RESOLVE(module, K2V_DDPreDisplay)(0, 1, 0, NULL, NULL) == ResultOk, "slot 1", "K2V_DDPreDisplay");
    Check(RESOLVE(module, K2V_DDPostDisplay)(0, 4, 0, NULL, NULL) == ErrBadSlot, "slot 4", "K2V_DDPostDisplay");
    Check(RESOLVE(module, K2V_DDPrePause)(0, 1, 0, NULL, NULL) == ResultOk, "slot 1", "K2V_DDPrePause");
    Check(RESOLVE(module, K2V_DDPostPause)(0, 1, 0, NULL, NULL) == ResultOk, "slot 1", "K2V_DDPostPause");
    Check(RESOLVE(module, K2V_DDConfigure)(0, 1, 0, NULL, NULL) == ResultOk, "slot 1", "K2V_DDConfigure");
    Check(RESOLVE(module, K2V_DDPreDisplayRect)(0, 1, 0, NULL, NULL) == ResultOk, "slot 1", "K2V_DDPreDisplayRect");
}

static void CallInterlaceCommands(HMODULE module)
{
    Check(RESOLVE(module, K2V_DDInterlaceStart)(0, 1) == ErrTargetUnavailable, "slot 1", "K2V_DDInterlaceStart");
    Check(RESOLVE(module, K2V_DDInterlaceStop)(0, 1) == ErrTargetUnavailable, "slot 1", "K2V_DDInterlaceStop");
    Check(RESOLVE(module, K2V_DDInterlaceReversed)(0, 1, 1) == ErrTargetUnavailable, "slot 1",
          "K2V_DDInterlaceReversed");
}

int main(void)
{
    HMODULE module = LoadLibraryA(K2VXJQ_DD_FileName);
    if (module == NULL) {
        printf("FAIL: cannot load %s (error %lu)\n", K2VXJQ_DD_FileName, GetLastError());
        return 1;
    }
    CallLifecycleHooks(module);
    CallInterlaceCommands(module);
    Check(GetProcAddress(module, MAKEINTRESOURCEA(K2VXJQ_DD_ExportCount + 1)) == NULL, "answers past the last ordinal",
          K2VXJQ_DD_FileName);
    FreeLibrary(module);
    printf("%d failed\n", failures);
    return failures;
}
