/*
 * Judges a host's run after it is over, from two files that were kept while it ran. The trace and
 * the screen log are read, the screen's times are moved onto the trace's clock, and only then are
 * the two joined, because the verdicts rest on comparing those times. The table goes to the
 * console, the rows as JSON into the picture's folder, and EndRun draws the picture and gives the
 * exit status. Inputs that cannot be read or fitted to one clock end the run before a file is
 * written.
 */
#include "report_mode.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/text_file.h"
#include "support/win32/folders.h"
#include "judge/clock_offset.h"
#include "judge/run_table.h"
#include "model/trace_log.h"
#include "judge/trace_report.h"
#include "exit_status.h"
#include "run_ending.h"

namespace {

const char Synopsis[] =
    "usage: k2vhost report TRACE SCREENLOG [--picture PNG] [--screen-snapshots FILE] [--clock-offset auto|MS]\n";

const char Description[] =
    "Joins the tracing copy's log of a host's calls (TRACE) with a screen watcher's log of the same\n"
    "time (SCREENLOG), prints a row and a verdict per call and writes the bands the screen showed to a\n"
    "picture (by default out/report/timeline.png; from the watcher's snapshots file when given).\n"
    "--clock-offset: the screen log was kept on another clock, MS milliseconds ahead of the trace's\n"
    "(behind it when negative): its times are moved back by as much. auto finds the offset at which\n"
    "the calls best match the codes on the screen, and refuses when no one offset fits.\n";

// Far enough for any two clocks, near enough that no time moved overflows.
const double MostClockOffsetMs = 1e12;

// When findClockOffset is set, clockOffsetUs is not used: the offset found from the two logs takes
// its place.
struct ReportOptions {
    std::string trace, screenLog, snapshots;
    std::string picture = "out/report/timeline.png";
    bool findClockOffset = false;
    int64_t clockOffsetUs = 0;
};

// "auto", or milliseconds with a sign and a fraction where need be; no
// exponent, hex or space, which strtod would take too.
bool ReadClockOffset(const std::string& text, ReportOptions* options)
{
    if (text == "auto") {
        options->findClockOffset = true;
        return true;
    }
    double ms = 0;
    // Written as "not at most" so that a NaN is refused too, as each comparison with it is false.
    // The limit is tested before the rounding: 1e12 ms is 1e15 microseconds, well inside an
    // int64_t. "-12.5" becomes -12500.
    if (!ReadNumber(text, &ms) || text.find_first_of("eE") != std::string::npos || !(fabs(ms) <= MostClockOffsetMs))
        return false;
    options->findClockOffset = false;
    options->clockOffsetUs = llround(ms * 1000);
    return true;
}

// Runs the same reader on a throwaway object, so the check and the later reading cannot disagree
// on what is valid. For CLI11 an empty string means that the value is accepted.
const CLI::Validator ClockOffset(
    [](std::string& text) {
        ReportOptions unused;
        return ReadClockOffset(text, &unused) ? std::string() : "'" + text + "' is not auto or milliseconds";
    },
    "");

bool ReadReportOptions(int argc, char** argv, ReportOptions* options, int* status)
{
    CLI::App app("", "k2vhost report");
    PrepareTable(app, Synopsis, Description);
    app.footer(ExitStatusUsage());
    // The text of the default goes through ReadClockOffset like a given one, so without the option
    // the offset is 0.
    std::string clockOffset = "0";
    app.add_option("TRACE", options->trace, "the tracing copy's log, K2VXJQ_DD.trace.csv")->required();
    app.add_option("SCREENLOG", options->screenLog, "a screen watcher's log of the same time")->required();
    app.add_option("--picture", options->picture, "where the picture goes (default out/report/timeline.png)")
        ->type_name("PNG");
    app.add_option("--screen-snapshots", options->snapshots, "the watcher's rows, from which the picture is drawn")
        ->type_name("FILE");
    app.add_option("--clock-offset", clockOffset, "how far the screen log's clock is ahead of the trace's")
        ->type_name("auto|MS")
        ->check(ClockOffset);
    // The offset is read once the parse has succeeded. That second step does not fail in practice,
    // since the validator has accepted the same text, so a false here comes with the status
    // ReadCommandLine set.
    return ReadCommandLine(app, std::vector<std::string>(argv, argv + argc), status) &&
           ReadClockOffset(clockOffset, options);
}

// The screen log moved onto the trace's clock by the offset given or found;
// false, said, when none is found.
bool PutOnTracesClock(const ReportOptions& options, const TraceLog& trace, TracedScreen* screen)
{
    int64_t offsetUs = options.clockOffsetUs;
    if (options.findClockOffset) {
        const ClockOffsetFit fit = FindClockOffset(trace, *screen);
        // Without a fit the run is refused and does not go on with an offset of 0, which would
        // judge the calls against the wrong moments of the screen log.
        if (!fit.fits) {
            fprintf(stderr, "k2vhost report: --clock-offset auto: %s; give the offset with --clock-offset MS\n",
                    fit.problem.c_str());
            return false;
        }
        printf("k2vhost report: --clock-offset auto: %s\n", ClockOffsetFitText(fit).c_str());
        offsetUs = fit.offsetUs;
    }
    // A screen clock 250 ms ahead gives an offset of 250000, and the log's times go back by that
    // much.
    MoveOntoTracesClock(offsetUs, screen);
    return true;
}

}  // namespace

int RunReport(int argc, char** argv)
{
    ReportOptions options;
    int status = ExitAsExpected;
    if (!ReadReportOptions(argc, argv, &options, &status))
        return status;
    TraceLog trace;
    TracedScreen screen;
    std::string error;
    if (!ReadTraceFile(options.trace, &trace, &error) || !ReadTracedScreenFile(options.screenLog, &screen, &error)) {
        fprintf(stderr, "k2vhost report: %s\n", error.c_str());
        return ExitCannotRun;
    }
    if (!PutOnTracesClock(options, trace, &screen))
        return ExitCannotRun;
    const TraceReport report = ReportOnTrace(trace, screen);
    fputs(ReportText(trace, screen, report).c_str(), stdout);
    const std::string rowsPath = FolderOf(options.picture) + RunRowsFileName;
    // The picture goes into the same folder, so it is made before either file is written. The rows
    // come first and are kept even if the picture then fails.
    MakeFoldersFor(rowsPath);
    if (!WriteWholeFile(rowsPath, RunRowsJson(ReportRunRows(report)))) {
        fprintf(stderr, "k2vhost report: cannot write %s\n", rowsPath.c_str());
        return 2;
    }

    RunBands bands = ReportBands(report);
    RunEnding ending;
    ending.program = "k2vhost report";
    ending.snapshotsPath = options.snapshots;
    ending.picturePath = options.picture;
    ending.title = "k2vhost report: host pid " + std::to_string(trace.pid) + ", " + trace.realDll +
                   (options.snapshots.empty() ? ", the calls' labels alone" : ", the bands as the screen showed them");
    ending.calls = int(report.rows.size());
    ending.failures = report.failures;
    return EndRun(ending, screen.log, &bands);
}
