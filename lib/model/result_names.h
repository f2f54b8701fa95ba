#pragma once
// The plug-in's result codes by name, as the verdicts, the run table and the
// trace log write them.
#include <stdint.h>

#include <string>

// The name of one of the plug-in's results; nullptr for any other value.
const char* KnownResultName(int32_t result);
// The result with this exact name; false when no result has it.
bool FindResultByName(const std::string& name, int32_t* result);

// A result by its name, or in hex without leading zeros ("0x7") when it has
// none: the verdicts' and the run table's words. The trace log writes its
// own, at a fixed width (TraceResultText).
std::string ResultName(int32_t result);
