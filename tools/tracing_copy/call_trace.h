#pragma once
// One traced call, from its start to its line in the log.
#include <stdint.h>

#include <windows.h>

#include <string>

struct CallTrace {
    int exportId;
    uint32_t slot;
    int64_t startUs;
    LARGE_INTEGER startTicks;
    int flight;    // its place among the calls in flight, or -1
    bool codeDue;  // a painting hook whose slot's state calls for a code
};

// Notes the call as in flight and what the slot's state makes of it.
void BeginCall(int exportId, uint32_t slot, uint32_t third, CallTrace* call);
// Writes its line. The surfaces are described after the real call, so that
// the copy's own questions never come between the host and the plug-in, and
// only those the plug-in read in it.
void EndCall(const CallTrace& call, const std::string& args, bool surfaceHook, void* format, void* target,
             int32_t result);
