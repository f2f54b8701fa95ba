#pragma once
// A scenario: the calls the host makes, in order, read from a small text
// format, one call per line:
//
//     # a comment runs to the end of its line; blank lines are skipped
//     K2V_DDPostInitialize 0
//     K2V_DDInterlaceReversed 0 1
//
// Each line is an export's full name and the slot (decimal, or hex after 0x).
// K2V_DDInterlaceReversed also takes its third argument (0 when left out);
// no other export takes anything after the slot. The host supplies the rest:
// its own surfaces and a queue value to clear.
#include <stdint.h>

#include <string>
#include <vector>

struct ScenarioCall {
    int exportId;
    uint32_t slot;
    uint32_t third;  // K2V_DDInterlaceReversed only
    int line;        // where it was read, counted from 1
};

// Reads the whole text. On a line it cannot read it stops and returns false,
// with a message that names the line.
bool ReadScenario(const std::string& text, std::vector<ScenarioCall>* calls, std::string* error);

// The whole lifecycle on slot 0, with frames of queue and display, then the
// three interlace commands.
extern const char DefaultScenario[];
