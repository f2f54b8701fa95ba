#pragma once
#include <stdint.h>

// Every export and both signallers answer with one of these.
enum : int32_t {
    ResultOk = 0,
    ErrBadSlot = 0x60001,
    ErrTargetUnavailable = 0x60005,
    ErrFourBitDepth = 0x6001D,
};
