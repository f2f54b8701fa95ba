/*
 * Gives out zero-filled fixed blocks, for which GlobalAlloc's handle is the address itself.
 */
#include <windows.h>

#include "platform/platform.h"

void* PlatformAllocZeroed(size_t bytes)
{
    return reinterpret_cast<void*>(GlobalAlloc(GMEM_ZEROINIT, bytes));
}

void PlatformFree(void* block)
{
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
}
