#include "report_mode.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "support/text_file.h"
#include "support/win32/folders.h"
#include "judge/clock_offset.h"
#include "judge/run_table.h"
#include "model/trace_log.h"
#include "judge/trace_report.h"
#include "run_ending.h"

namespace {

const char ReportUsage[] =
    "usage: k2vhost report TRACE SCREENLOG [--picture PNG] [--screen-snapshots FILE] [--clock-offset auto|MS]\n"
    "Joins the tracing copy's log of a host's calls (TRACE) with a screen watcher's log of the same\n"
    "time (SCREENLOG), prints a row and a verdict per call and writes the bands the screen showed to a\n"
    "picture (by default out/report/timeline.png; from the watcher's snapshots file when given).\n"
    "--clock-offset: the screen log was kept on another clock, MS milliseconds ahead of the trace's\n"
    "(behind it when negative): its times are moved back by as much. auto finds the offset at which\n"
    "the calls best match the codes on the screen, and refuses when no one offset fits.\n";

// Far enough for any two clocks, near enough that no time moved overflows.
const double MostClockOffsetMs = 1e12;

struct ReportOptions {
    std::string trace, screenLog, snapshots;
    std::string picture = "out/report/timeline.png";
    bool findClockOffset = false;
    int64_t clockOffsetUs = 0;
};

// "auto", or milliseconds with a sign and a fraction where need be; no
// exponent, hex or space, which strtod would take too.
bool ReadClockOffset(const char* text, ReportOptions* options)
{
    if (strcmp(text, "auto") == 0) {
        options->findClockOffset = true;
        return true;
    }
    char* end = nullptr;
    const double ms = strtod(text, &end);
    if (text[0] == '\0' || strspn(text, "+-0123456789.") != strlen(text) || *end != '\0' ||
        !(fabs(ms) <= MostClockOffsetMs))
        return false;
    options->findClockOffset = false;
    options->clockOffsetUs = llround(ms * 1000);
    return true;
}

bool ReadReportOptions(int argc, char** argv, ReportOptions* options)
{
    if (argc < 2 || argv[0][0] == '-' || argv[1][0] == '-')
        return false;
    options->trace = argv[0];
    options->screenLog = argv[1];
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc)
            return false;
        if (strcmp(argv[i], "--picture") == 0)
            options->picture = argv[i + 1];
        else if (strcmp(argv[i], "--screen-snapshots") == 0)
            options->snapshots = argv[i + 1];
        else if (strcmp(argv[i], "--clock-offset") != 0 || !ReadClockOffset(argv[i + 1], options))
            return false;
    }
    return true;
}

// The screen log moved onto the trace's clock by the offset given or found;
// false, said, when none is found.
bool PutOnTracesClock(const ReportOptions& options, const TraceLog& trace, TracedScreen* screen)
{
    int64_t offsetUs = options.clockOffsetUs;
    if (options.findClockOffset) {
        const ClockOffsetFit fit = FindClockOffset(trace, *screen);
        if (!fit.fits) {
            fprintf(stderr, "k2vhost report: --clock-offset auto: %s; give the offset with --clock-offset MS\n",
                    fit.problem.c_str());
            return false;
        }
        printf("k2vhost report: --clock-offset auto: %s\n", ClockOffsetFitText(fit).c_str());
        offsetUs = fit.offsetUs;
    }
    MoveOntoTracesClock(offsetUs, screen);
    return true;
}

}  // namespace

int RunReport(int argc, char** argv)
{
    ReportOptions options;
    if (!ReadReportOptions(argc, argv, &options)) {
        fputs(ReportUsage, stderr);
        return 2;
    }
    TraceLog trace;
    TracedScreen screen;
    std::string error;
    if (!ReadTraceFile(options.trace, &trace, &error) || !ReadTracedScreenFile(options.screenLog, &screen, &error)) {
        fprintf(stderr, "k2vhost report: %s\n", error.c_str());
        return 2;
    }
    if (!PutOnTracesClock(options, trace, &screen))
        return 2;
    const TraceReport report = ReportOnTrace(trace, screen);
    fputs(ReportText(trace, screen, report).c_str(), stdout);
    const std::string rowsPath = FolderOf(options.picture) + RunRowsFileName;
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
