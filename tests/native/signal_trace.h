#pragma once
// Reads the fake's call log the way the display equipment would see it.
#include <stdint.h>

#include <vector>

#include "fake_platform.h"

struct SeenSignal {
    std::vector<ColorRef> lineColors;  // fills painted before the hold, in order
    uint32_t holdMs;
};

// One entry per hold, with the colours of the fills painted since the signal
// began: each signal's first call describes its surface or asks for the
// module that owns its window.
inline std::vector<SeenSignal> SignalsSeen()
{
    std::vector<SeenSignal> seen;
    std::vector<ColorRef> colors;
    for (const Call& call : FakeCalls()) {
        if (call.op == Op::SurfaceGetDesc || call.op == Op::GetModuleHandle)
            colors.clear();
        if (call.op == Op::FillRect && !call.failed)
            colors.push_back(ColorRef(call.value));
        if (call.op == Op::Sleep)
            seen.push_back({colors, uint32_t(call.value)});
    }
    return seen;
}

inline std::vector<ColorRef> CodeColors(const uint32_t* code, uint32_t lineCount)
{
    std::vector<ColorRef> colors;
    for (uint32_t line = 0; line < lineCount; ++line)
        colors.push_back(PaletteColor(code[line]));
    return colors;
}
