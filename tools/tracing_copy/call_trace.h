#pragma once
// One traced call, from its start to its line in the log.
#include <stdint.h>

#include <windows.h>

#include <string>

class SurfaceProxy;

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
// Writes its line. A hook's surfaces are described from what their proxies
// learned in the call (null for an export that takes none): the copy asks
// the host's surfaces nothing of its own.
void EndCall(const CallTrace& call, const std::string& args, const SurfaceProxy* format, const SurfaceProxy* target,
             int32_t result);
