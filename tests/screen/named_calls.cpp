/*
 * Makes the named calls one after another, inline or through the plug-in, and prints each one's
 * start, end and result.
 */
#include "named_calls.h"

#include <stdio.h>
#include <string.h>

#include "cable/clock.h"
#include "host_pauses.h"
#include "host_window.h"
#include "inline_call.h"
#include "plugin_call.h"

namespace {

const char InlinePrefix[] = "inline:";
// Leaves out the terminating null, 8 - 1 = 7, so strncmp compares the prefix alone and the call's
// name starts right after it.
const size_t InlinePrefixLength = sizeof(InlinePrefix) - 1;

int32_t CallNamed(const PluginLibrary& plugin, const Display& display, const char* name)
{
    if (strncmp(name, InlinePrefix, InlinePrefixLength) == 0)
        return CallInline(name + InlinePrefixLength, display.primary);
    return CallPlugin(plugin, name, display.primary, display.target);
}

}  // namespace

int RunNamedCalls(const PluginLibrary& plugin, const Display& display, int count, char** names)
{
    bool known = true;
    for (int i = 0; i < count; ++i) {
        printf("call_start %lld\n", UnixMicrosecondsNow());
        const int32_t result = CallNamed(plugin, display, names[i]);
        printf("call_end %lld result %ld\n", UnixMicrosecondsNow(), static_cast<long>(result));
        fflush(stdout);
        // One result of -1 makes the return value 2, yet the remaining calls are still made.
        known = known && result != -1;
        HandleMessagesFor(AfterCallMs);
    }
    return known ? 0 : 2;
}
