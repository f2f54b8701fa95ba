// An integrator's view of their own host: the screen tests' single-threaded
// host runs from a folder that holds the tracing copy as K2VXJQ_DD.dll and
// the plug-in as K2VXJQ_DD.real.dll, with the screen watcher beside it, and
// then `k2vhost report` joins the copy's log with the watcher's. Runs inside
// a Wine session (script/with-wine); the programs are named by
// K2V_SCREEN_HOST, K2V_SCREEN_WATCH, K2V_TRACING_COPY, K2V_PLUGIN and
// K2V_K2VHOST, the renderer by K2V_RENDERER.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "kept_runs.h"
#include "screen_host_run.h"
#include "traced_host.h"
#include "K2VXJQ_DD.h"
#include "support/text_file.h"
#include "model/host_exports.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, &text);
    return text;
}

struct TracedRun {
    ScreenHostRun watched;
    std::string trace;   // the copy's log
    int reportExit = -1;
    std::string report;  // k2vhost report's output
    std::vector<RunRow> rows;
};

// The host in a folder of its own with the copy and the real plug-in, then
// the report. The reports are kept beside the test, with their pictures and
// traces: report_TARGET_wineN_RENDERER.txt, .png and .trace.csv; the folder
// stays if the test fails (kept_runs.h).
TracedRun RunTracedHost(const std::string& target, const std::vector<std::string>& calls)
{
    TracedRun run;
    const std::string dir = NewRunFolder(), host = PlaceTracedHost(dir), trace = TraceOfTracedHost(dir);
    if (host.empty())
        return run;
    run.watched = RunScreenHostIn(dir, host, target, calls);
    run.trace = ReadText(trace);

    const std::string kept =
        "report_" + target + "_wine" + EnvOr("K2V_WINE", "8") + "_" + EnvOr("K2V_RENDERER", "no3d");
    const HostReport report = ReportOnTrace(
        trace, dir + "/screen.log", {"--picture", kept + ".png", "--screen-snapshots", dir + "/screen.rgb"},
        kept + ".txt");
    run.reportExit = report.exit;
    run.report = report.text;
    run.rows = report.rows;
    EXPECT_EQ(report.rowsError, "");
    CopyFile(trace, kept + ".trace.csv");
    printf("%s", run.report.c_str());
    return run;
}

// The exclusive primary: every painting call's code reached the screen, and
// the report's rows, all ok, give the times the watcher logged.
TEST(TracedHost, OnTheExclusivePrimaryEveryRowIsOkWithTheScreensTimes)
{
    const TracedRun run = RunTracedHost(
        "fullscreen", {"K2V_DDPostStart", "K2V_DDPostDisplay", "K2V_DDPrePause", "K2V_DDPreDeinitialize"});
    ASSERT_EQ(run.watched.hostExit, 0) << run.watched.hostOut << run.watched.wineLog;
    EXPECT_EQ(run.reportExit, 0) << run.report;
    EXPECT_NE(run.report.find("k2vhost report: host pid "), std::string::npos);
    EXPECT_NE(run.report.find("K2VXJQ_DD.real.dll, 5 calls; screen log "), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("5 of 5 calls as expected"), std::string::npos);

    // The host initialises slot 0 first, then makes its four calls.
    ASSERT_EQ(run.rows.size(), 5u) << run.report;
    EXPECT_EQ(run.rows[0].exportId, PostInitialize);
    const SeenCode codes[] = {SeenStartCode, SeenStartCode, SeenStopCode, SeenStopCode};
    ASSERT_EQ(run.watched.calls.size(), 4u) << run.watched.hostOut;
    for (size_t i = 0; i < 4; ++i) {
        const RunRow& row = run.rows[i + 1];
        SCOPED_TRACE(HostExports[row.exportId].name);
        EXPECT_EQ(row.result, ResultOk);
        EXPECT_EQ(row.seen.code, codes[i]);
        EXPECT_TRUE(row.restored);
        EXPECT_EQ(row.problems, "");
        ASSERT_GE(row.afterMs, 0);
        ASSERT_GE(row.holdMs, 0);
        int64_t appeared = 0, gone = 0;
        ASSERT_TRUE(FindCodeOnScreen(run.watched.screen, run.watched.calls[i].start, codes[i], &appeared, &gone));
        // The copy's clock starts its call a little after the host's.
        EXPECT_NEAR(row.holdMs, (gone - appeared) / 1000.0, 1.0);
        EXPECT_NEAR(row.afterMs, (appeared - run.watched.calls[i].start) / 1000.0, 5.0);
    }
}

// An off-screen surface as the target: the copy warns of it, and the report
// says that the code never reached the screen, and why.
TEST(TracedHost, WithAnOffscreenTargetTheReportSaysTheCodeNeverReachedTheScreen)
{
    const TracedRun run = RunTracedHost("offscreen", {"K2V_DDPostStart", "K2V_DDPrePause"});
    ASSERT_EQ(run.watched.hostExit, 0) << run.watched.hostOut << run.watched.wineLog;
    EXPECT_EQ(run.reportExit, 1) << run.report;
    EXPECT_NE(run.trace.find(",off-screen target: "), std::string::npos) << run.trace;
    ASSERT_EQ(run.rows.size(), 3u) << run.report;
    EXPECT_EQ(run.rows[0].exportId, PostInitialize);
    EXPECT_EQ(run.rows[0].problems, "");
    const char* const expected[] = {"StartCode never reached the screen (off-screen target: never on the "
                                    "screen, target offscreen",
                                    "StopCode never reached the screen (off-screen target: never on the "
                                    "screen, target offscreen"};
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(run.rows[i + 1].problems.rfind(expected[i], 0), 0u) << run.rows[i + 1].problems;
    EXPECT_TRUE(std::regex_search(run.report, std::regex("The trace's warnings:\n +[0-9.]+s  K2V_DDPostStart, slot 0: "
                                                         "off-screen target: ")))
        << run.report;
    EXPECT_NE(run.report.find("1 of 3 calls as expected"), std::string::npos);
}

// A host that is not DPI aware on a desktop scaled to 150 %: the system
// stretches its picture, the plug-in's rows with it. The copy warns of it
// and logs the thread's awareness and the DPI; the report names the code
// stretched, never as the code, and gives the cause. Wine 8 stretches no
// window (see the scaled-desktop screen tests), so it runs on Wine 10.
TEST(TracedHost, AnUnawareHostOnAScaledDesktopIsToldItsCodeIsStretched)
{
    if (EnvOr("K2V_WINE", "8") != "10")
        GTEST_SKIP() << "Wine 8 stretches no window on a scaled desktop; the case runs on Wine 10";
    ASSERT_TRUE(SetDesktopDpi(144));
    const TracedRun run = RunTracedHost("fullscreen", {"K2V_DDPostStart"});
    EXPECT_TRUE(SetDesktopDpi(96)) << "the desktop's scale could not be put back";
    ASSERT_EQ(run.watched.hostExit, 0) << run.watched.hostOut << run.watched.wineLog;
    EXPECT_EQ(run.reportExit, 1) << run.report;
    EXPECT_TRUE(std::regex_search(run.trace, std::regex(",K2V_DDPostStart,0,[^\n]*,awareness=unaware dpi=144 "
                                                        "[^\n]*,ResultOk,[^\n]*unaware host on a scaled desktop: ")))
        << run.trace;
    ASSERT_EQ(run.rows.size(), 2u) << run.report;
    const RunRow& row = run.rows[1];
    EXPECT_EQ(row.exportId, PostStart);
    EXPECT_EQ(row.slot, 0u);
    EXPECT_EQ(row.result, ResultOk);
    EXPECT_EQ(row.seen.code, SeenStretched);
    EXPECT_NE(row.problems.find("(unaware host on a scaled desktop: "), std::string::npos) << row.problems;
}

TEST(TracedHost, AReportOnInputsItCannotReadExitsWith2)
{
    const int status = RunProgram({"wine", EnvOr("K2V_K2VHOST"), "report", "/nonexistent/trace.csv",
                                   "/nonexistent/screen.log"},
                                  "/dev/null", "/dev/null");
    EXPECT_EQ(status, 2);
}

}  // namespace
