#pragma once
// The screen watcher's log: one line whenever the captured rows change, with
// the time on the Unix clock, a hash of the rows and the code they carry.
//
//   # k2v_screen_watch display :1 width 1024 rows 20 clock realtime
//   1766431334123456 3f2a9c01d4e5b677 nothing
//   1766431334200012 91ab00ff00000000 StartCode
//   # samples 5123 seconds 5.00 rate 1024.6/s worst_gap_ms 8.7
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "code_decoder.h"

struct BandState {
    uint64_t hash = 0;  // of all the captured rows
    Decoded decoded;    // the code the top ten carry
};

// A data line; screen_log.h reads them back.
std::string FormatLogLine(int64_t unixMicroseconds, const BandState& state);
