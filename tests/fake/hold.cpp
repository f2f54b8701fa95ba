// The hold: recorded with its length, and never waited for.
#include "fake_state.h"

using namespace fake;

void PlatformHold(uint32_t milliseconds)
{
    Record({Op::Sleep, nullptr, nullptr, milliseconds});
}
