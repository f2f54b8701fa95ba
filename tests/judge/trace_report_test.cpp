#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "K2VXJQ_DD.h"
#include "model/host_exports.h"
#include "support/clock.h"
#include "judge/trace_report.h"

namespace {

// Every time here is in milliseconds from this instant, for reading.
const int64_t T0 = 1766431334000000LL;

const char Primary[] = "primary vidmem visible 800x600 pitch=3200 bpp=32";
const char Offscreen[] = "offscreen vidmem hidden 800x600 pitch=3200 bpp=32";
const char Aware[] = "awareness=per-monitor dpi=96 logical=800x600 physical=800x600";
// A format surface as the copy learns it from the plug-in's GetPixelFormat: its depth alone.
const char FormatDepth32[] = "unknown unknown-memory unknown-visibility unknown-size pitch=unknown bpp=32";
const char FormatDepth4[] = "unknown unknown-memory unknown-visibility unknown-size pitch=unknown bpp=4";

std::string Us(double ms)
{
    return std::to_string(T0 + int64_t(ms * 1000));
}

struct Call {
    double startMs, durationMs;
    const char* exportName;
    unsigned slot;
    const char* result = "ResultOk";
    const char* target = Primary;
    const char* format = Primary;
    const char* display = Aware;
    const char* warnings = "";
};

// A trace as the copy writes it, in the order the calls ended.
std::string TraceText(std::vector<Call> calls)
{
    std::string text = "# K2VXJQ_DD trace 1.0.0 pid 4242 real C:\\host\\K2VXJQ_DD.real.dll clock unix-us\r\n"
                       "start_us,duration_us,thread,export,slot,args,target,format,display,result,warnings\r\n";
    std::stable_sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) {
        return a.startMs + a.durationMs < b.startMs + b.durationMs;
    });
    for (const Call& call : calls) {
        const int id = FindExport(call.exportName);
        const bool interlace = HostExports[id].kind == InterlaceCommand || HostExports[id].kind == ReversedCommand;
        const bool painting = interlace || id == PostStart || id == PostDisplay || id == PrePause ||
                              id == PreDeinitialize;
        const std::string args = interlace ? "first=0x0" : "first=0x0 third=0x0 format=0x00A1B2C0 target=0x00A1B2C0";
        text += Us(call.startMs) + "," + std::to_string(int64_t(call.durationMs * 1000)) + ",36," + call.exportName +
                "," + std::to_string(call.slot) + "," + args + "," + (interlace ? "" : call.target) + "," +
                (interlace ? "" : call.format) + "," + (painting ? call.display : "") + "," + call.result + "," +
                call.warnings + "\r\n";
    }
    return text;
}

// "ms code" a line, each with a hash of its own unless it puts the picture
// back: "picture" is the top rows as the host drew them, "desktop" what was
// there before it.
std::string ScreenText(const std::vector<std::pair<double, std::string>>& changes, double endMs = 0)
{
    std::string text = "# k2v_screen_watch display :5 width 800 rows 20 clock realtime\n";
    int hash = 1;
    for (const auto& change : changes) {
        const bool picture = change.second == "picture";
        char digits[17];
        snprintf(digits, sizeof(digits), "%016x", picture ? 0xA : ++hash * 16);
        const bool noCode = picture || change.second == "desktop";
        text += Us(change.first) + " " + digits + " " + (noCode ? "nothing" : change.second) + "\n";
    }
    if (endMs != 0) {
        char summary[96];
        snprintf(summary, sizeof(summary), "# samples 9000 seconds %.2f rate 1000.0/s worst_gap_ms 8.6\n",
                 (endMs - changes.front().first) / 1000.0);
        text += summary;
    }
    return text;
}

// The same lines as a watch of an FFmpeg input logs them, its header naming
// its frame rate and `frameUs`, one frame, as its time resolution (0: none).
std::string FramesText(const char* frameRate, int64_t frameUs,
                       const std::vector<std::pair<double, std::string>>& changes, double endMs)
{
    WatchedInput input;
    input.url = "cable.mkv";
    input.format = "matroska,webm";
    input.pixelFormat = "yuvj422p";
    input.width = 800;
    input.height = 600;
    input.frameRate = frameRate;
    input.frameUs = frameUs;
    const std::string lines = ScreenText(changes, endMs);
    return InputLogHeader("k2v_screen_watch", input, 20) + lines.substr(lines.find('\n') + 1);
}

struct Reported {
    TraceLog trace;
    TracedScreen screen;
    TraceReport report;
};

Reported Report(const std::vector<Call>& calls, const std::string& screenText)
{
    Reported reported;
    std::string error;
    EXPECT_TRUE(ReadTraceText(TraceText(calls), &reported.trace, &error)) << error;
    EXPECT_TRUE(ReadTracedScreen(screenText, &reported.screen, &error)) << error;
    reported.report = ReportOnTrace(reported.trace, reported.screen);
    return reported;
}

const ReportRow& RowOf(const Reported& reported, size_t i)
{
    return reported.report.rows.at(i);
}

// The equipment's view of a host that does it right: the start code for its
// hold on the primary, then the stop code, each soon after its call began
// and the picture back after it; the calls that paint nothing pass as well,
// though the host draws its first picture straight after initialising.
TEST(TraceReport, AHostThatGetsItsCodesToTheScreenPasses)
{
    const Reported reported = Report(
        {{0, 0.1, "K2V_DDPostInitialize", 0},
         {500, 1501, "K2V_DDPostStart", 0},
         {2100, 0.1, "K2V_DDPreQueue", 0},
         {2200, 501, "K2V_DDPrePause", 0}},
        ScreenText({{-800, "desktop"}, {5, "picture"}, {520, "StartCode"}, {2005, "picture"}, {2230, "StopCode"},
                    {2703, "picture"}},
                   3500));
    ASSERT_EQ(reported.report.rows.size(), 4u);
    EXPECT_EQ(reported.report.failures, 0);
    const ReportRow& start = RowOf(reported, 1);
    EXPECT_DOUBLE_EQ(start.atMs, 500);
    EXPECT_EQ(start.observed.decoded.code, SeenStartCode);
    EXPECT_DOUBLE_EQ(start.observed.afterMs, 20);
    EXPECT_DOUBLE_EQ(start.observed.holdMs, 1485);
    EXPECT_DOUBLE_EQ(start.observed.callMs, 1501);
    EXPECT_TRUE(start.observed.restored);
    EXPECT_EQ(RowOf(reported, 3).observed.decoded.code, SeenStopCode);
    for (const ReportRow& row : reported.report.rows)
        EXPECT_EQ(row.problems, "") << HostExports[row.call->exportId].name;

    const std::string text = ReportText(reported.trace, reported.screen, reported.report);
    EXPECT_NE(text.find("k2vhost report: host pid 4242, real plug-in C:\\host\\K2VXJQ_DD.real.dll, 4 calls; screen "
                        "log 800 pixels wide, watched from -0.80 s to 3.50 s\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n   0.50s  K2V_DDPostStart             0  ResultOk             StartCode         20 ms  "
                        "1485 ms  yes      ok\n"),
              std::string::npos)
        << text;
    // What the trace cannot see is not judged: the queue value after the call.
    EXPECT_NE(text.find("K2V_DDPreQueue              0  ResultOk             nothing               -        -  yes "
                        "     ok\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("The trace's warnings"), std::string::npos) << text;
}

// Without the watch's closing line the log covers every call from its first
// sample on, each for its whole time.
TEST(TraceReport, AWatchWithoutItsEndLineCoversTheCallsAfterItsFirstSample)
{
    const Reported reported = Report(
        {{0, 0.1, "K2V_DDPostInitialize", 0}, {500, 1501, "K2V_DDPostStart", 0}},
        ScreenText({{-800, "desktop"}, {5, "picture"}, {520, "StartCode"}, {2005, "picture"}}));
    EXPECT_EQ(reported.screen.endUs, 0);
    for (const ReportRow& row : reported.report.rows)
        EXPECT_EQ(row.problems, "") << HostExports[row.call->exportId].name;
    const std::string text = ReportText(reported.trace, reported.screen, reported.report);
    EXPECT_NE(text.find(", watched from -0.80 s to 2.00 s or later (no end line)\n"), std::string::npos) << text;
}

// The screen is judged until it has settled after the call, but not into the
// next call that has a code due: the pause's picture came back before the
// start's code, which is the start's, not the pause's. A queue call between
// them, due nothing, does not end the pause's time.
TEST(TraceReport, TheNextCodeDueIsNotTakenForTheCallBefore)
{
    const Reported reported = Report(
        {{0, 0.1, "K2V_DDPostInitialize", 0},
         {100, 501, "K2V_DDPrePause", 0},
         {606, 0.1, "K2V_DDPreQueue", 0},
         {621, 1501, "K2V_DDPostStart", 0}},
        ScreenText({{-100, "picture"}, {110, "StopCode"}, {604, "picture"}, {640, "StartCode"}, {2130, "picture"}},
                   3000));
    EXPECT_EQ(RowOf(reported, 1).problems, "");
    EXPECT_EQ(RowOf(reported, 1).observed.decoded.code, SeenStopCode);
    EXPECT_TRUE(RowOf(reported, 1).observed.restored);
    EXPECT_EQ(RowOf(reported, 3).problems, "");
    EXPECT_EQ(reported.report.failures, 0);
}

// The start's row judged on a screen that settles after it: up to the next
// call due a code, but not before the start's own end, and no longer than
// the screen is given to settle.
TEST(TraceReport, TheScreenIsJudgedUntilItSettledAndNoLonger)
{
    struct Case {
        const char* name;
        std::vector<Call> calls;
        std::vector<std::pair<double, std::string>> screen;
    };
    const Case cases[] = {
        // A call due nothing begins before the picture is back.
        {"past a call due nothing",
         {{0, 0.1, "K2V_DDPostInitialize", 0}, {500, 1501, "K2V_DDPostStart", 0}, {2002, 0.1, "K2V_DDPreQueue", 0},
          {2200, 501, "K2V_DDPrePause", 0}},
         {{-100, "picture"}, {520, "StartCode"}, {2050, "picture"}, {2210, "StopCode"}, {2700, "picture"}}},
        // Another thread's call, due a code, begins while the start runs.
        {"to the end of a call another overlaps",
         {{0, 0.1, "K2V_DDPostInitialize", 0}, {500, 1501, "K2V_DDPostStart", 0},
          {1000, 1501, "K2V_DDInterlaceStart", 0}},
         {{-100, "picture"}, {520, "StartCode"}, {2000, "picture"}}},
        // The host draws on once the screen has settled, before its next code.
        {"no longer than the screen takes to settle",
         {{0, 0.1, "K2V_DDPostInitialize", 0}, {500, 1501, "K2V_DDPostStart", 0}, {3000, 501, "K2V_DDPrePause", 0}},
         {{-100, "picture"}, {520, "StartCode"}, {2005, "picture"}, {2300, "desktop"}, {3010, "StopCode"},
          {3505, "desktop"}}},
    };
    for (const Case& c : cases) {
        const Reported reported = Report(c.calls, ScreenText(c.screen, 3900));
        EXPECT_EQ(RowOf(reported, 1).problems, "") << c.name;
        EXPECT_TRUE(RowOf(reported, 1).observed.restored) << c.name;
    }
}

// A capture's log at 60 frames a second knows a hold and a delay to within a
// frame: one off by more than allowed passes when a frame more would allow
// it, and one off by more than that still fails. The same lines timed to the
// X watcher's millisecond fail on the first too. At 10 frames a second the
// settled screen shows only at the next frame, a frame after it settled,
// and the call is judged until then.
TEST(TraceReport, ALogReadFromFramesKnowsItsTimesToWithinAFrame)
{
    const double F = 16.667;  // ms, one frame at 60 fps
    struct Case {
        const char* name;
        const char* frameRate;
        int64_t frameUs;
        Call call;
        std::vector<std::pair<double, std::string>> screen;
        const char* fromFrames;     // the problems on the input's log
        const char* fromTheScreen;  // on the same lines from the X watcher
    };
    const Case cases[] = {
        {"a hold short of allowed by less than a frame", "60", 16667, {1, 501, "K2V_DDPreDeinitialize", 0},
         {{0, "picture"}, {F, "StopCode"}, {24 * F, "picture"}}, "", "held the code 383 ms, expected 500 ms"},
        {"a hold short of allowed by more than a frame", "60", 16667, {1, 501, "K2V_DDPreDeinitialize", 0},
         {{0, "picture"}, {F, "StopCode"}, {23 * F, "picture"}},
         "held the code 367 ms (to within a frame, 16.7 ms), expected 500 ms", "held the code 367 ms, expected 500 ms"},
        {"a code later than allowed by less than a frame", "60", 16667, {1, 1720, "K2V_DDPostDisplay", 0},
         {{0, "picture"}, {13 * F, "StartCode"}, {103 * F, "picture"}}, "",
         "reached the screen 216 ms after the call began"},
        {"a code later than allowed by more than a frame", "60", 16667, {1, 1720, "K2V_DDPostDisplay", 0},
         {{0, "picture"}, {14 * F, "StartCode"}, {104 * F, "picture"}},
         "reached the screen 232 ms (to within a frame, 16.7 ms) after the call began",
         "reached the screen 232 ms after the call began"},
        {"a band back a frame after the screen settled", "10", 100000, {0, 501, "K2V_DDPreDeinitialize", 0},
         {{-55, "picture"}, {145, "StopCode"}, {645, "picture"}}, "",
         "band not restored: the code stayed on the screen"},
    };
    for (const Case& c : cases) {
        const Reported frames = Report({c.call}, FramesText(c.frameRate, c.frameUs, c.screen, 3000));
        EXPECT_EQ(RowOf(frames, 0).problems, c.fromFrames) << c.name;
        const Reported screen = Report({c.call}, ScreenText(c.screen, 3000));
        EXPECT_EQ(RowOf(screen, 0).problems, c.fromTheScreen) << c.name;
    }

    // The report's first line says how the log's times are known.
    const std::vector<std::pair<double, std::string>> lines = {{0, "picture"}};
    const Reported at60 = Report({{1, 0.1, "K2V_DDPreQueue", 0}}, FramesText("60", 16667, lines, 3000));
    EXPECT_NE(ReportText(at60.trace, at60.screen, at60.report)
                  .find("; screen log 800 pixels wide, read from the input cable.mkv, its times to within a frame "
                        "(16.7 ms), watched from -0.00 s to 3.00 s\n"),
              std::string::npos);
    const Reported unknownRate = Report({{1, 0.1, "K2V_DDPreQueue", 0}}, FramesText("unknown", 0, lines, 3000));
    EXPECT_NE(ReportText(unknownRate.trace, unknownRate.screen, unknownRate.report)
                  .find("; screen log 800 pixels wide, read from the input cable.mkv at no known frame rate, its times "
                        "taken as to the millisecond, watched from"),
              std::string::npos);
}

// A code still up when the watch ended was seen until then, not after.
TEST(TraceReport, ACodeStillUpAtTheWatchsEndIsHeldUntilThen)
{
    const Reported reported = Report({{0, 0.1, "K2V_DDPostInitialize", 0}, {500, 1501, "K2V_DDPostStart", 0}},
                                     ScreenText({{-950, "picture"}, {520, "StartCode"}}, 2050));
    const ReportRow& start = RowOf(reported, 1);
    EXPECT_TRUE(start.observed.stillShown);
    EXPECT_DOUBLE_EQ(start.observed.holdMs, 1530);
    EXPECT_EQ(start.problems, "band not restored: the code stayed on the screen");
}

// A surface code the screen never showed, with what the trace tells of why.
TEST(TraceReport, NamesTheCauseTheTraceGivesForACodeThatNeverShowed)
{
    struct Case {
        const char* name;
        Call call;
        const char* problems;
    };
    const Case cases[] = {
        {"off-screen target",
         {500, 1501, "K2V_DDPostStart", 0, "ResultOk", Offscreen, Primary, Aware,
          "off-screen target: the target is not the primary or its front buffer; overlap: with thread 40"},
         "StartCode never reached the screen (off-screen target: never on the screen, target offscreen; "
         "overlap: with thread 40)"},
        {"back buffer target",
         {500, 1501, "K2V_DDPostStart", 0, "ResultOk", "backbuffer vidmem hidden 800x600 pitch=3200 bpp=32"},
         "StartCode never reached the screen (off-screen target: never on the screen, target backbuffer)"},
        {"4-bit format",
         {500, 0.2, "K2V_DDPostStart", 0, "ErrFourBitDepth", Primary,
          "primary vidmem visible 800x600 pitch=400 bpp=4", Aware, "4-bit format: the format surface has 4 bits"},
         "returned ErrFourBitDepth, expected ResultOk; StartCode never reached the screen (4-bit format: no code "
         "can be painted at 4 bits per pixel)"},
        // As the copy logs them now: the format's depth alone, which is all a cause needs.
        {"off-screen target, the format's depth alone",
         {500, 1501, "K2V_DDPostStart", 0, "ResultOk", Offscreen, FormatDepth32},
         "StartCode never reached the screen (off-screen target: never on the screen, target offscreen)"},
        {"4-bit format, its depth alone",
         {500, 0.2, "K2V_DDPostStart", 0, "ErrFourBitDepth", Primary, FormatDepth4},
         "returned ErrFourBitDepth, expected ResultOk; StartCode never reached the screen (4-bit format: no code "
         "can be painted at 4 bits per pixel)"},
        {"4-bit format of its depth alone on an off-screen target",
         {500, 0.2, "K2V_DDPostStart", 0, "ErrFourBitDepth", Offscreen, FormatDepth4},
         "returned ErrFourBitDepth, expected ResultOk; StartCode never reached the screen (4-bit format: no code "
         "can be painted at 4 bits per pixel)"},
        {"real plug-in unavailable",
         {500, 0.2, "K2V_DDPostStart", 0, "ErrTargetUnavailable", Primary, Primary, Aware,
          "real plug-in unavailable: cannot load K2VXJQ_DD.real.dll"},
         "returned ErrTargetUnavailable, expected ResultOk; StartCode never reached the screen (real plug-in "
         "unavailable: cannot load K2VXJQ_DD.real.dll)"},
        // A 4-bit format says all: no code was painted to go astray.
        {"4-bit format on an off-screen target",
         {500, 0.2, "K2V_DDPostStart", 0, "ErrFourBitDepth", Offscreen, "primary vidmem visible 800x600 pitch=400 bpp=4"},
         "returned ErrFourBitDepth, expected ResultOk; StartCode never reached the screen (4-bit format: no code "
         "can be painted at 4 bits per pixel)"},
        // What the trace tells that does not explain it is not said.
        {"format it could not read",
         {500, 1501, "K2V_DDPostStart", 0, "ResultOk", Primary, "unreadable 0x887601C2"},
         "StartCode never reached the screen"},
        {"unaware host, nothing stretched",
         {500, 1501, "K2V_DDPostStart", 0, "ResultOk", Primary, Primary,
          "awareness=unaware dpi=144 logical=533x400 physical=800x600"},
         "StartCode never reached the screen"},
        // A call due no code has no code that could not show.
        {"4-bit format, nothing due",
         {500, 0.2, "K2V_DDPostStart", 1, "ErrFourBitDepth", Primary, "primary vidmem visible 800x600 pitch=400 bpp=4"},
         "returned ErrFourBitDepth, expected ResultOk"},
        {"off-screen target, nothing due",
         {500, 0.2, "K2V_DDPrePause", 1, "ErrTargetUnavailable", Offscreen}, "returned ErrTargetUnavailable, expected ResultOk"},
    };
    for (const Case& one : cases) {
        const Reported reported =
            Report({{0, 0.1, "K2V_DDPostInitialize", 0}, one.call}, ScreenText({{-100, "picture"}}, 3000));
        EXPECT_EQ(RowOf(reported, 1).problems, one.problems) << one.name;
        EXPECT_EQ(reported.report.failures, 1) << one.name;
    }
}

TEST(TraceReport, AStretchedCodeOnAnUnawareHostOnAScaledDesktopIsSaidSo)
{
    const char unaware[] = "awareness=unaware dpi=144 logical=533x400 physical=800x600";
    const Reported reported = Report(
        {{0, 0.1, "K2V_DDPostInitialize", 0}, {500, 1501, "K2V_DDPostStart", 0, "ResultOk", Primary, Primary, unaware}},
        ScreenText({{-100, "picture"}, {530, "stretched StartCode 1.5x"}, {2010, "picture"}}, 3000));
    EXPECT_EQ(RowOf(reported, 1).problems,
              "StartCode stretched 1.5x: the host's window is scaled for DPI (unaware host on a scaled desktop: not "
              "DPI aware at 144 DPI, the system stretches what it draws)");

    // A host that declares itself aware is not said to be unaware.
    const Reported aware = Report(
        {{0, 0.1, "K2V_DDPostInitialize", 0}, {500, 1501, "K2V_DDPostStart", 0}},
        ScreenText({{-100, "picture"}, {530, "stretched StartCode 1.5x"}, {2010, "picture"}}, 3000));
    EXPECT_EQ(RowOf(aware, 1).problems, "StartCode stretched 1.5x: the host's window is scaled for DPI");
    // Nor is a target off the screen blamed for a code that reached it.
    const Reported offscreen = Report(
        {{0, 0.1, "K2V_DDPostInitialize", 0}, {500, 1501, "K2V_DDPostStart", 0, "ResultOk", Offscreen}},
        ScreenText({{-100, "picture"}, {530, "stretched StartCode 1.5x"}, {2010, "picture"}}, 3000));
    EXPECT_EQ(RowOf(offscreen, 1).problems, "StartCode stretched 1.5x: the host's window is scaled for DPI");
    // A plug-in that paints on a 4-bit format all the same: each cause once,
    // the copy's warning of the format not said again after the others.
    const Reported fourBit = Report(
        {{0, 0.1, "K2V_DDPostInitialize", 0},
         {500, 1501, "K2V_DDPostStart", 0, "ResultOk", Primary, "primary vidmem visible 800x600 pitch=400 bpp=4",
          unaware, "4-bit format: the format surface has 4 bits"}},
        ScreenText({{-100, "picture"}, {530, "stretched StartCode 1.5x"}, {2010, "picture"}}, 3000));
    EXPECT_EQ(RowOf(fourBit, 1).problems,
              "StartCode stretched 1.5x: the host's window is scaled for DPI (4-bit format: no code can be painted at 4 "
              "bits per pixel; unaware host on a scaled desktop: not DPI aware at 144 DPI, the system stretches what "
              "it draws)");
}

// A painting call due nothing passes, and the row says why nothing came.
TEST(TraceReport, SaysWhyAPaintingCallWasDueNothing)
{
    const Reported reported = Report(
        {{0, 0.1, "K2V_DDPostStart", 1},
         {100, 0.1, "K2V_DDPostInitialize", 0},
         {200, 1501, "K2V_DDPostDisplay", 0},
         {1800, 0.1, "K2V_DDPostDisplay", 0},
         {1900, 501, "K2V_DDPreDeinitialize", 0},
         {2500, 0.1, "K2V_DDPrePause", 0},
         {2600, 0.1, "K2V_DDPrePause", 5},
         {2650, 0.1, "K2V_DDPrePause", 4},
         {2700, 0.1, "K2V_DDInterlaceStart", 1, "ErrTargetUnavailable"},
         {2800, 1501, "K2V_DDPostDisplay", 2},
         {4400, 0.1, "K2V_DDPostStart", 2}},
        ScreenText({{-100, "picture"}, {210, "StartCode"}, {1705, "picture"}, {1910, "StopCode"}, {2405, "picture"},
                    {2810, "StartCode"}, {4305, "picture"}},
                   5000));
    const char* const notes[] = {
        "nothing due: slot 1 never initialised",
        "",
        "",
        "nothing due: slot 0 showed its start code at an earlier display",
        "",
        "nothing due: slot 0 not initialised again since its deinitialisation",
        "nothing due: slot 5 is outside the table of 4",
        "nothing due: slot 4 is outside the table of 4",
        "nothing due: the interlace commands serve slot 0 only",
        "",
        // The start code a display showed is no reason a start is due nothing.
        "nothing due: slot 2 never initialised",
    };
    ASSERT_EQ(reported.report.rows.size(), 11u);
    EXPECT_EQ(reported.report.failures, 0);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(RowOf(reported, i).note, notes[i]) << i;
    const std::string text = ReportText(reported.trace, reported.screen, reported.report);
    EXPECT_NE(text.find("  yes      ok (nothing due: slot 1 never initialised)\n"), std::string::npos) << text;
}

// A call the screen log does not cover is not passed on what it does not show.
TEST(TraceReport, ACallTheScreenLogDoesNotCoverFails)
{
    const Reported reported = Report(
        {{0, 0.1, "K2V_DDPostInitialize", 0},
         {500, 1501, "K2V_DDPostStart", 0, "ResultOk", Offscreen},  // not blamed for what the log cannot tell
         {2500, 0.1, "K2V_DDPreQueue", 0}},
        ScreenText({{300, "picture"}, {520, "StartCode"}, {1500, "picture"}}, 1500));
    EXPECT_EQ(RowOf(reported, 0).problems, "not on the screen log: the watcher started 0.30 s after the call began");
    EXPECT_EQ(RowOf(reported, 1).problems,
              "not on the screen log: the watcher stopped 1.00 s after the call began, before it ended");
    EXPECT_EQ(RowOf(reported, 2).problems,
              "not on the screen log: the watcher stopped 1.00 s before the call began");
    EXPECT_EQ(reported.report.failures, 3);
}

// A call and a watch as late and as long as the logs' time line allows: the
// report adds a call's start and its span, and the watch's first time and
// its length, without passing 64 bits (a screen time past 64 bits was read
// as the largest, and the watch's end overflowed).
TEST(TraceReport, TimesAtTheEndOfTheTimeLineAddUpWithinRange)
{
    const std::string latest = std::to_string(LatestLoggedUs);
    const std::string trace = "# K2VXJQ_DD trace 1.0.0 pid 4242 real C:\\host\\K2VXJQ_DD.real.dll clock unix-us\r\n"
                              "start_us,duration_us,thread,export,slot,args,target,format,display,result,warnings\r\n" +
                              latest + "," + latest + ",36,K2V_DDPostStart,0,first=0x0," + Primary + "," + Primary +
                              "," + Aware + ",ResultOk,\r\n";
    const std::string summary =
        "# samples 1 seconds " + std::to_string(LatestLoggedUs / 1000000) + " rate 1.0/s worst_gap_ms 1.0\n";
    const std::string screen = "# k2v_screen_watch display :5 width 800 rows 20 clock realtime\n" + latest +
                               " 000000000000000a nothing\n" + summary;
    TraceLog read;
    TracedScreen watched;
    std::string error;
    ASSERT_TRUE(ReadTraceText(trace, &read, &error)) << error;
    ASSERT_TRUE(ReadTracedScreen(screen, &watched, &error)) << error;
    const TraceReport report = ReportOnTrace(read, watched);
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].problems,
              "not on the screen log: the watcher stopped 1152921504606.00 s after the call began, before it ended");
}

// A screen log of nothing but blank lines, or nothing at all, says where it
// ended, as every refusal of the reader names its line.
TEST(TraceReport, AScreenLogWithoutItsHeaderSaysWhereItEnded)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "screen log line 1: the log ends before its header"},
        {"\r\n\n", "screen log line 3: the log ends before its header"},
    };
    for (const auto& c : cases) {
        TracedScreen screen;
        std::string error;
        EXPECT_FALSE(ReadTracedScreen(c.first, &screen, &error));
        EXPECT_EQ(error, c.second);
    }
}

// Where the screen log begins and ends, to the microsecond: a call is covered
// from the first sample on and up to the watch's end.
TEST(TraceReport, TheScreenLogCoversACallFromItsFirstSampleToTheWatchsEnd)
{
    const char header[] = "# k2v_screen_watch display :5 width 800 rows 20 clock realtime\n";
    const struct {
        const char* name;
        Call call;
        std::string screen;
        const char* problems;
    } cases[] = {
        {"no sample", {0, 10, "K2V_DDPreQueue", 0},
         std::string(header) + "# samples 0 seconds 0.00 rate 0.0/s worst_gap_ms 0.0\n",
         "not on the screen log: it holds no sample"},
        {"first sample as the call began", {0, 10, "K2V_DDPreQueue", 0}, ScreenText({{0, "picture"}}, 500), ""},
        {"watch ended as the call ended", {490, 10, "K2V_DDPreQueue", 0}, ScreenText({{0, "picture"}}, 500), ""},
        {"watch ended as the call began", {500, 10, "K2V_DDPreQueue", 0}, ScreenText({{0, "picture"}}, 500),
         "not on the screen log: the watcher stopped 0.00 s after the call began, before it ended"},
    };
    for (const auto& c : cases) {
        const Reported reported = Report({c.call}, c.screen);
        EXPECT_EQ(RowOf(reported, 0).problems, c.problems) << c.name;
        EXPECT_NE(ReportText(reported.trace, reported.screen, reported.report).find("K2V_DDPreQueue"),
                  std::string::npos)
            << c.name;
    }
    TracedScreen screen;
    std::string error;
    const std::string path = ::testing::TempDir() + "k2v_trace_report_test.log";
    std::ofstream(path, std::ios::binary) << "1766431334123456 3f2a9c01d4e5b677 nothing\n";
    EXPECT_FALSE(ReadTracedScreenFile(path, &screen, &error));
    EXPECT_EQ(error.find(path + ": screen log line 1: cannot read the header"), 0u) << error;
    EXPECT_FALSE(ReadTracedScreenFile(path + ".missing", &screen, &error));
    EXPECT_EQ(error, "cannot read the screen log " + path + ".missing");
}

TEST(TraceReport, SaysSoWhenTheHostCalledNothing)
{
    const Reported reported = Report({}, ScreenText({{-100, "picture"}}, 3000));
    EXPECT_EQ(reported.report.failures, 0);
    EXPECT_EQ(ReportText(reported.trace, reported.screen, reported.report),
              "k2vhost report: host pid 4242, real plug-in C:\\host\\K2VXJQ_DD.real.dll, 0 calls; screen log 800 "
              "pixels wide\nThe trace holds no calls: the host called no export of the copy.\n");

    // The host ended while the copy wrote its line.
    TraceLog cut;
    std::string error;
    ASSERT_TRUE(ReadTraceText(TraceText({}) + "1766431334000000,15,36,K2V_DDPo", &cut, &error)) << error;
    EXPECT_NE(ReportText(cut, reported.screen, ReportOnTrace(cut, reported.screen))
                  .find(", 0 calls (and an unfinished last line, left out); screen log"),
              std::string::npos);
}

// The verdict holds what went wrong alone, and the note, on a call as
// expected, why it was due nothing: the copy's warnings are listed apart.
TEST(TraceReport, TheCopysWarningsAreListedApartFromTheVerdict)
{
    const Reported reported = Report(
        {{0, 100, "K2V_DDPostStart", 1},
         {200, 1501, "K2V_DDInterlaceStart", 0, "ResultOk", Primary, Primary, Aware, "overlap: with thread 40"}},
        ScreenText({{-100, "picture"}, {50, "StartCode"}, {150, "picture"}, {205, "InterlaceCode"}, {1705, "picture"}},
                   3000));
    EXPECT_EQ(RowOf(reported, 0).problems, "showed StartCode, expected nothing; band not restored: the code stayed "
                                           "on the screen");
    EXPECT_EQ(RowOf(reported, 0).note, "") << "a call that failed has no note";
    EXPECT_EQ(RowOf(reported, 1).problems, "");
    EXPECT_EQ(RowOf(reported, 1).note, "");
    const std::string text = ReportText(reported.trace, reported.screen, reported.report);
    EXPECT_NE(text.find("\nThe trace's warnings:\n   0.20s  K2V_DDInterlaceStart, slot 0: overlap: with thread 40\n"),
              std::string::npos)
        << text;
}

// The picture: the band the screen showed for a code that came, and the
// label alone for one that never did.
TEST(TraceReport, BandsAreTheScreensSnapshotsOfTheCodes)
{
    const Reported reported = Report(
        {{0, 0.1, "K2V_DDPostInitialize", 0},
         {500, 1501, "K2V_DDPostStart", 0},
         {2200, 501, "K2V_DDPrePause", 0, "ResultOk", Offscreen}},
        ScreenText({{-100, "picture"}, {520, "StartCode"}, {2005, "picture"}}, 3000));
    const RunBands bands = ReportBands(reported.report);
    ASSERT_EQ(bands.bands.size(), 2u);
    EXPECT_EQ(bands.bands[0].label, "0.50 s  K2V_DDPostStart, slot 0: StartCode on the screen 1485 ms, from 20 ms "
                                    "into the call  ok");
    EXPECT_EQ(bands.bands[1].label, "2.20 s  K2V_DDPrePause, slot 0: StopCode never reached the screen  FAIL");
    ASSERT_EQ(bands.pending.size(), 1u);
    EXPECT_EQ(bands.pending[0].band, 0u);
    EXPECT_EQ(bands.pending[0].snapshot, 1u);  // the log's second line
}

}  // namespace

namespace {

// The log with `line` put before its line at `ms`.
std::string WithLineBefore(std::string log, double ms, const std::string& line)
{
    const size_t at = log.find("\n" + Us(ms) + " ");
    return at == std::string::npos ? log : log.insert(at + 1, line);
}

}  // namespace

// A call is judged within one stretch of the input: one across a break of
// the input's clock or of its frames' size is not judged, and its row says
// where and what broke, never that the plug-in failed; the calls on either
// side of a break are judged as ever, a code shown across it still one.
TEST(TraceReport, ACallIsNotJudgedAcrossABreakOfTheInput)
{
    std::string log = FramesText("60", 16667,
                                 {{-100, "picture"}, {110, "StartCode"}, {900, "StartCode"}, {1610, "picture"},
                                  {3010, "StopCode"}, {3510, "picture"}, {5010, "StartCode"}, {5500, "StartCode"},
                                  {6510, "picture"}, {8010, "StopCode"}, {8510, "picture"}},
                                 9000);
    log = WithLineBefore(log, 900, "# clock_break at_us " + Us(900) + " jump_us -2470000\n");
    log = WithLineBefore(log, 5500, "# frame_size 640x480 at_us " + Us(5500) + "\n");
    const Reported reported = Report({{0, 0.1, "K2V_DDPostInitialize", 0},
                                      {100, 1501, "K2V_DDPostStart", 0},
                                      {3000, 501, "K2V_DDPrePause", 0},
                                      {5000, 1501, "K2V_DDPostStart", 0},
                                      {8000, 501, "K2V_DDPreDeinitialize", 0}},
                                     log);
    const std::string expected[] = {
        "",
        "not judged: the input's clock jumped back 2.470 s 800 ms into the call (the screen log's break at_us " +
            Us(900) + ")",
        "",
        "not judged: its frames became 640x480 500 ms into the call (the screen log's break at_us " + Us(5500) + ")",
        "",
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(RowOf(reported, i).problems, expected[i]) << i;
    EXPECT_EQ(reported.report.failures, 2);
    EXPECT_NE(ReportText(reported.trace, reported.screen, reported.report)
                  .find("its times to within a frame (16.7 ms), in 3 stretches (clock breaks of the input: 1, new "
                        "frame sizes: 1; no call is judged across one), watched from"),
              std::string::npos)
        << ReportText(reported.trace, reported.screen, reported.report);
}

// On the log of an input that cannot carry a code, a call whose code did
// not show has the input named as the cause, before any the trace gives; a
// call due nothing passes as ever.
TEST(TraceReport, AnInputThatCannotCarryACodeIsTheCause)
{
    const std::string why = "the pixel format gray has no chroma: the code's colours are only greys in it";
    std::string log = FramesText("30", 33333, {{-100, "picture"}, {110, "desktop"}, {1610, "picture"}}, 3000);
    log.insert(log.find('\n') + 1, "# cannot_carry_code " + why + "\n");
    const Reported reported =
        Report({{0, 0.1, "K2V_DDPostInitialize", 0}, {100, 1501, "K2V_DDPostStart", 0, "ResultOk", Offscreen}}, log);
    EXPECT_EQ(RowOf(reported, 0).problems, "");
    const std::string problems = RowOf(reported, 1).problems;
    EXPECT_EQ(problems.find("StartCode never reached the screen (the screen log's input cannot carry a code: " + why +
                            "; "),
              0u)
        << problems;
    EXPECT_NE(problems.find("off-screen"), std::string::npos) << "the trace's cause after it: " << problems;
}
