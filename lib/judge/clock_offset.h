#pragma once
// A screen log kept on another machine's clock (a capture made beside the
// equipment, say) put on the trace's clock: by an offset given, or by the
// offset at which the traced calls best match the codes the log shows.
//
// An offset is the log's clock less the trace's: a log whose clock runs
// 3.2 s ahead of the host's has an offset of +3200 ms, and each of its times
// is moved back by as much.
#include <stdint.h>

#include <string>

#include "model/trace_log.h"
#include "judge/trace_report.h"

// Moves every time of the log onto the trace's clock, and keeps the offset
// in the screen for the report to name.
void MoveOntoTracesClock(int64_t offsetUs, TracedScreen* screen);

// The offset found: the one at which the most calls due a code have that
// code appear on the screen in the time a code is given to come (from the
// call's start to AppearsWithin later, and a frame of the log's more). Of
// the offsets that match as many, the one at which the quickest code came
// half a frame (or half a millisecond's sample) after its call began, or
// the nearest to it that matches as many: the offset is known to within
// that code's delay and half a frame.
struct ClockOffsetFit {
    bool fits = false;     // most calls match at the best offset, and no offset unlike it nearly as many
    int64_t offsetUs = 0;  // the best: the log's clock less the trace's
    int due = 0;           // calls due a code
    int matched = 0;       // of them, those whose code came in time at the best offset
    // At the best offset, the soonest and the latest of those codes after
    // its call began.
    double quickestMs = 0, slowestMs = 0;
    // The best offset unlike it, that is further from it than a code is
    // given to come, and how many calls match there; 0 when none does.
    int64_t nextOffsetUs = 0;
    int nextMatched = 0;
    std::string problem;  // when it does not fit: why
};
ClockOffsetFit FindClockOffset(const TraceLog& trace, const TracedScreen& screen);

// The fit as the report says it, in one line: the offset and how sure, or
// why none fits.
std::string ClockOffsetFitText(const ClockOffsetFit& fit);
