#include "report_mode.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "judge/run_table.h"
#include "judge/trace_log.h"
#include "judge/trace_report.h"
#include "run_ending.h"

namespace {

const char ReportUsage[] =
    "usage: k2vhost report TRACE SCREENLOG [--picture PNG] [--screen-snapshots FILE]\n"
    "Joins the tracing copy's log of a host's calls (TRACE) with a screen watcher's log of the same\n"
    "time (SCREENLOG), prints a row and a verdict per call and writes the bands the screen showed to a\n"
    "picture (by default out/report/timeline.png; from the watcher's snapshots file when given).\n";

struct ReportOptions {
    std::string trace, screenLog, snapshots;
    std::string picture = "out/report/timeline.png";
};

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
        else
            return false;
    }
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
    const TraceReport report = ReportOnTrace(trace, screen);
    fputs(ReportText(trace, screen, report).c_str(), stdout);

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
