#pragma once
// The report on a host's own run: the calls its tracing copy logged, joined
// with what the screen watcher logged meanwhile, and judged as k2vhost
// judges its own calls, one row a call, with the causes the trace can name.
#include <stdint.h>

#include <string>
#include <vector>

#include "judge/expectations.h"
#include "judge/run_table.h"
#include "judge/screen_call.h"
#include "model/trace_log.h"

// How long after a call's end the screen is given to settle, as k2vhost's
// own run gives it: what the call painted and put back has reached the
// screen, and the watcher has seen it, by then.
enum : int64_t { ScreenSettlesUs = int64_t(ScreenSettlesMs) * 1000 };

// What the screen showed while the host was traced: the screen log, and the
// time its watch ended, from its closing summary; 0 when it has none (the
// watcher was killed, or still runs). A log kept on another machine's clock
// has its times moved onto the trace's (clock_offset.h), by clockOffsetUs.
struct TracedScreen {
    ScreenLog log;
    int64_t endUs = 0;
    int64_t clockOffsetUs = 0;  // the log's clock less the trace's, taken off every time above
};
bool ReadTracedScreen(const std::string& text, TracedScreen* screen, std::string* error);
bool ReadTracedScreenFile(const std::string& path, TracedScreen* screen, std::string* error);

struct ReportRow {
    const TracedCall* call = nullptr;
    double atMs = 0;  // from the trace's first call
    Expectation expected;
    Observation observed;
    ScreenCall onScreen;   // when the screen log covers the call
    std::string problems;  // empty when the call did what was due, else the causes with them
    std::string note;      // on a row as expected: why nothing was due
};

struct TraceReport {
    std::vector<ReportRow> rows;  // in start order
    int failures = 0;
};

// The report's rows as k2vhost's run writes its own, as data and as the
// table prints them.
std::vector<RunRow> ReportRunRows(const TraceReport& report);

// What each traced call was due, in start order, and the slot table as each
// found it. The plug-in's slot table is the process's, whichever thread
// calls: one account of it for all the calls, in the order they began.
struct TracedDue {
    std::vector<Expectation> expected;
    std::vector<SlotModel> before;
    std::vector<bool> initializedBefore;  // the call's slot, at any time before it
};
TracedDue ExpectTracedCalls(const TraceLog& trace);

TraceReport ReportOnTrace(const TraceLog& trace, const TracedScreen& screen);

// The report as printed: which host, the table, the trace's warnings and
// how many calls were as expected.
std::string ReportText(const TraceLog& trace, const TracedScreen& screen, const TraceReport& report);

// The timeline's bands for the report; the screen's snapshots fill them in.
RunBands ReportBands(const TraceReport& report);
