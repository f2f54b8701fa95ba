// The report's join of a trace with a screen log (lib/judge/trace_report.h,
// run_table.h) on any input: a trace, a line "--- screen log ---", then the
// screen log, as `k2vhost report` is handed them. Both are read or refused
// by their readers, a refusal naming the line; read, the report has a row
// for each call, counts as failures the rows that have problems, and points
// its picture's bands only at lines the screen log has; a clock offset found
// between them fits with no problem named, and matches no more calls than
// are due a code.
#include "judge/clock_offset.h"
#include "judge/run_table.h"
#include "judge/trace_report.h"
#include "reader_fuzz.h"

namespace {

const char ScreenLogMarker[] = "--- screen log ---";

void CheckBands(const RunBands& bands, const ScreenLog& log)
{
    for (const PendingSnapshot& pending : bands.pending) {
        Check(pending.band < bands.bands.size(), "a pending snapshot for no band");
        Check(pending.snapshot < log.lines.size(), "a band's snapshot of no line of the screen log");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const InputParts input = SplitInput(data, size, ScreenLogMarker);
    TraceLog trace;
    TracedScreen screen;
    std::string error;
    if (!ReadTraceText(input.first, &trace, &error)) {
        Check(NamesALine(error, "trace line ", LineCount(input.first)), "a refusal that names no line", error);
        return 0;
    }
    // The reader ends the log's last line, as the watcher's killed write may not have.
    if (!ReadTracedScreen(input.second, &screen, &error)) {
        Check(NamesALine(error, "screen log line ", LineCount(input.second + "\n")), "a refusal that names no line",
              error);
        return 0;
    }

    const TraceReport report = ReportOnTrace(trace, screen);
    Check(report.rows.size() == trace.calls.size(), "a report of other than a row a call");
    int failures = 0;
    for (const ReportRow& row : report.rows)
        failures += row.problems.empty() ? 0 : 1;
    Check(report.failures == failures, "failures counted otherwise than the rows that failed");
    Check(!ReportText(trace, screen, report).empty(), "a report of no text");

    RunBands bands = ReportBands(report);
    CheckBands(bands, screen.log);
    FillFromKeptSnapshots({}, screen.log, &bands);
    Check(bands.pending.empty(), "bands left pending");

    // The clock offset `--clock-offset auto` finds, and the report on the log moved by it.
    const ClockOffsetFit fit = FindClockOffset(trace, screen);
    Check(fit.fits == fit.problem.empty(), "an offset that fits with a problem, or fails with none", fit.problem);
    Check(fit.matched <= fit.due && fit.nextMatched <= fit.matched, "more calls matched than there are");
    if (fit.fits) {
        MoveOntoTracesClock(fit.offsetUs, &screen);
        Check(ReportOnTrace(trace, screen).rows.size() == trace.calls.size(),
              "a moved report of other than a row a call");
    }
    return 0;
}
