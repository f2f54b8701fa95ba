#pragma once
// The counters of handle_counts.h for a DLL built without them: its import
// table is pointed at them, so that each of its own calls that hands out or
// takes back a handle or a block is counted, while the program that loaded
// it keeps its calls to itself.
#include <windows.h>

#define K2V_HANDLE_COUNTS_ONLY
#include "handle_counts.h"

// Points every import of `module` that handle_counts.h counts at its
// counter; returns how many it pointed.
int CountImports(HMODULE module);
