#pragma once
// What a host may expect of each call, from its own account of the plug-in's
// slot table: the code it is due, with its hold and place, and the result.
// k2vhost judges by it and the tracing copy warns by it.
#include <stdint.h>

#include "model/scenario.h"
#include "model/seen_code.h"

enum Place { OnSurface, InWindow };

struct Expectation {
    SeenCode code = SeenNothing;  // SeenNothing: the call paints nothing
    uint32_t holdMs = 0;
    int32_t result = 0;
    int32_t alsoAccepted = 0;  // a second result that fits (a slot outside the table), or the same
    Place place = OnSurface;
    bool clearsQueueValue = false;
};

// The two flags of each of the four slots, as the host tracks them.
struct SlotModel {
    bool initialized[4] = {};
    bool codeShown[4] = {};
};

// What the call should do, given the slots as they are; updates them.
Expectation ExpectCall(const ScenarioCall& call, SlotModel* slots);
