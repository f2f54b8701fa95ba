#include "named_calls.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/clock.h"
#include "host_pauses.h"
#include "host_window.h"
#include "inline_call.h"
#include "plugin_call.h"

namespace {

const char InlinePrefix[] = "inline:";
const size_t InlinePrefixLength = sizeof(InlinePrefix) - 1;
const char SlowedPrefix[] = "slowed:";
const size_t SlowedPrefixLength = sizeof(SlowedPrefix) - 1;

// A busy wait: a sleep under Wine ends at the next millisecond at best, and
// the wait is a fraction of a delay of a few milliseconds.
void SpinFor(int64_t microseconds)
{
    const int64_t end = MonotonicMicroseconds() + microseconds;
    while (MonotonicMicroseconds() < end) {
    }
}

int32_t CallNamed(const PluginLibrary& plugin, const Display& display, const char* name)
{
    if (strncmp(name, InlinePrefix, InlinePrefixLength) == 0)
        return CallInline(name + InlinePrefixLength, display.primary);
    if (strncmp(name, SlowedPrefix, SlowedPrefixLength) == 0) {
        char* call = nullptr;
        const long microseconds = strtol(name + SlowedPrefixLength, &call, 10);
        if (*call != ':' || microseconds < 0)
            return -1;
        SpinFor(microseconds);
        name = call + 1;
    }
    return CallPlugin(plugin, name, display.primary, display.target);
}

// As a host must before each painting call: surfaces lost since the last
// one (to a mode change, another exclusive program, or the desktop taken
// from the host while it waited) are restored with the host's picture, so
// that the call finds its target as the host draws it; a lock of a lost
// surface fails, and the call would answer ErrTargetUnavailable. Said on its
// own line, so that a run tells a loss from a fault of the call.
void RestoreLostSurfaces(Display* display)
{
    if (display->primary == nullptr || display->primary->IsLost() != DDERR_SURFACELOST)
        return;
    const bool restored = RestoreSurfaces(display);
    if (restored)
        ShowPicture(display);
    printf("surfaces_lost_before_call restored %s\n", restored ? "yes" : "no");
}

}  // namespace

int RunNamedCalls(const PluginLibrary& plugin, Display* display, int count, char** names)
{
    bool known = true;
    for (int i = 0; i < count; ++i) {
        RestoreLostSurfaces(display);
        printf("call_start %lld\n", UnixMicrosecondsNow());
        const int32_t result = CallNamed(plugin, *display, names[i]);
        printf("call_end %lld result %ld\n", UnixMicrosecondsNow(), static_cast<long>(result));
        fflush(stdout);
        known = known && result != -1;
        HandleMessagesFor(AfterCallMs);
    }
    return known ? 0 : 2;
}
