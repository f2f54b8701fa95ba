#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "K2VXJQ_DD.h"
#include "judge/clock_offset.h"
#include "model/host_exports.h"
#include "model/trace_log.h"
#include "judge/trace_report.h"

namespace {

// The trace's times are in milliseconds from this instant, on its clock.
const int64_t T0 = 1766431334000000LL;
const int64_t FrameUs = 16667;  // 60 fps

struct Call {
    double startMs, durationMs;
    const char* exportName;
    double delayMs;  // how long after the call began its code reached the screen
};

// The host's lifecycle of slot 0, then two interlace commands: seven calls
// due a code, at the uneven times a host makes them, each code coming a few
// milliseconds after its call began.
const std::vector<Call> Lifecycle = {
    {0, 0.1, "K2V_DDPostInitialize", 0},  {500, 1501, "K2V_DDPostStart", 3},
    {2100, 1501, "K2V_DDPostDisplay", 25}, {3650, 0.1, "K2V_DDPreQueue", 0},
    {3800, 501, "K2V_DDPrePause", 9},     {4400, 1501, "K2V_DDPostStart", 40},
    {6050, 501, "K2V_DDPreDeinitialize", 14}, {6700, 1501, "K2V_DDInterlaceStart", 8},
    {8300, 1501, "K2V_DDInterlaceStop", 30},
};

int64_t Us(double ms)
{
    return T0 + int64_t(ms * 1000);
}

TracedCall Traced(const Call& call)
{
    TracedCall traced;
    traced.startUs = Us(call.startMs);
    traced.durationUs = int64_t(call.durationMs * 1000);
    traced.thread = 36;
    traced.exportId = FindExport(call.exportName);
    const ExportKind kind = HostExports[traced.exportId].kind;
    if (kind == InterlaceCommand || kind == ReversedCommand) {
        traced.args = InterlaceArgs(0);
    } else {
        traced.args = LifecycleArgs(0, 0, 0x00A1B2C0, 0x00A1B2C0);
        traced.target.kind = traced.format.kind = SurfacePrimary;
        traced.target.memory = traced.format.memory = VideoMemory;
        traced.target.visible = traced.format.visible = true;
        traced.target.width = traced.format.width = 800;
        traced.target.height = traced.format.height = 600;
        traced.target.pitch = traced.format.pitch = 3200;
        traced.target.bitsPerPixel = traced.format.bitsPerPixel = 32;
    }
    traced.display.awareness = PerMonitorAware;
    traced.display.dpi = 96;
    traced.display.logicalWidth = traced.display.physicalWidth = 800;
    traced.display.logicalHeight = traced.display.physicalHeight = 600;
    return traced;
}

TraceLog TraceOf(const std::vector<Call>& calls)
{
    std::string text = TraceFirstLine("1.0.0", 4242, "C:\\host\\K2VXJQ_DD.real.dll") + TraceColumnsLine();
    for (const Call& call : calls)
        text += TraceCallLine(Traced(call));
    TraceLog trace;
    std::string error;
    EXPECT_TRUE(ReadTraceText(text, &trace, &error)) << error;
    return trace;
}

// What the screen showed, on the trace's clock: each code due from its
// call's start and delay for its hold, the host's picture between them.
struct Change {
    int64_t atUs;
    SeenCode code;
    uint32_t scalePercent = 0;  // a code the path scaled; a stretched code's factor
};

std::vector<Change> ScreenOf(const std::vector<Call>& calls)
{
    const TraceLog trace = TraceOf(calls);
    const TracedDue due = ExpectTracedCalls(trace);
    std::vector<Change> changes = {{Us(-1000), SeenNothing}};
    for (size_t i = 0; i < calls.size(); ++i) {
        if (due.expected[i].code == SeenNothing)
            continue;
        const int64_t shownUs = Us(calls[i].startMs + calls[i].delayMs);
        changes.push_back({shownUs, due.expected[i].code});
        changes.push_back({shownUs + int64_t(due.expected[i].holdMs) * 1000, SeenNothing});
    }
    return changes;
}

// The screen as a capture at 60 fps on another clock, `offsetUs` ahead of
// the trace's, logs it: each change at the first frame that shows it (with
// frameUs 0, as the X watcher logs it, at once).
TracedScreen CaptureOf(const std::vector<Change>& changes, int64_t offsetUs, int64_t frameUs = FrameUs)
{
    WatchedInput input;
    input.url = "site-capture.mkv";
    input.format = "matroska,webm";
    input.pixelFormat = "yuvj422p";
    input.width = 800;
    input.height = 600;
    input.frameRate = frameUs == FrameUs ? "60" : "unknown";
    input.frameUs = frameUs;
    std::string text = InputLogHeader("k2v_screen_watch", input, 20);
    const int64_t firstUs = changes.front().atUs + offsetUs;
    for (const Change& change : changes) {
        int64_t atUs = change.atUs + offsetUs;
        if (frameUs > 0)
            atUs = firstUs + (atUs - firstUs + frameUs - 1) / frameUs * frameUs;
        Decoded decoded;
        decoded.code = change.code;
        decoded.scalePercent = change.scalePercent;
        if (change.code == SeenStretched)
            decoded.stretchedCode = SeenStartCode;
        if (change.code == SeenUnreadable)
            decoded.reason = "the band ends at row 18";
        if (change.code == SeenUnknown)
            decoded.colours = "red red green green yellow yellow yellow yellow blue blue";
        text += ScreenLogLine(atUs, change.code == SeenNothing ? 0xA : 0xB0 + uint64_t(change.code), decoded);
    }
    ScreenLogSummary summary;
    summary.seconds = double(changes.back().atUs - changes.front().atUs) / 1e6 + 1;
    text += ScreenLogSummaryLine(summary);
    TracedScreen screen;
    std::string error;
    EXPECT_TRUE(ReadTracedScreen(text, &screen, &error)) << error;
    return screen;
}

// A capture on a clock ahead, behind or the same as the host's: the offset
// is found to within a frame, with every call matched and no other offset
// near as good, and the report on the log moved by it passes every call.
TEST(ClockOffset, FindsAKnownShiftToWithinAFrame)
{
    const struct {
        const char* name;
        int64_t offsetUs;
        int64_t frameUs;
    } cases[] = {
        {"3.217 s ahead", 3217000, FrameUs},
        {"47 minutes behind", -47 * 60 * 1000000LL, FrameUs},
        {"the same clock", 0, FrameUs},
        {"3.217 s ahead, to the microsecond", 3217000, 0},
    };
    const TraceLog trace = TraceOf(Lifecycle);
    for (const auto& c : cases) {
        TracedScreen screen = CaptureOf(ScreenOf(Lifecycle), c.offsetUs, c.frameUs);
        const ClockOffsetFit fit = FindClockOffset(trace, screen);
        EXPECT_TRUE(fit.fits) << c.name << ": " << fit.problem;
        EXPECT_LE(llabs(fit.offsetUs - c.offsetUs), FrameUs) << c.name << ": found " << fit.offsetUs;
        EXPECT_EQ(fit.due, 7) << c.name;
        EXPECT_EQ(fit.matched, 7) << c.name;
        EXPECT_LE(fit.nextMatched, 3) << c.name;
        EXPECT_GT(fit.quickestMs, 0) << c.name;
        EXPECT_LT(fit.quickestMs, 17) << c.name;
        EXPECT_LT(fit.slowestMs, 40 + 17) << c.name;
        const std::string text = ClockOffsetFitText(fit);
        EXPECT_EQ(text.find("clock offset +"), c.offsetUs < 0 ? std::string::npos : 0u) << c.name << ": " << text;
        EXPECT_NE(text.find(" found (the screen log's clock less the trace's): 7 of the 7 calls due a code had it on "
                            "the screen, "),
                  std::string::npos)
            << c.name << ": " << text;
        EXPECT_NE(text.find(" ms after they began; the best other offset, "), std::string::npos) << c.name;

        MoveOntoTracesClock(fit.offsetUs, &screen);
        EXPECT_EQ(screen.clockOffsetUs, fit.offsetUs) << c.name;
        const TraceReport report = ReportOnTrace(trace, screen);
        EXPECT_EQ(report.failures, 0) << c.name;
        for (const ReportRow& row : report.rows)
            EXPECT_EQ(row.problems, "") << c.name << ", " << HostExports[row.call->exportId].name;
    }
}

// A capture's log with every kind of band: the codes, one scaled by the
// path and one stretched for DPI, and between them bands that carry no code
// (an unknown, an unreadable one). Those match no call: the offset is found
// as without them (such a band once counted past the end of the per-code
// counts), and the report on the log moved by it has every row on its own
// call, the stretched code's failed with its diagnosis, the rest ok.
TEST(ClockOffset, ALogOfEveryKindOfBandPutsEachRowOnItsCall)
{
    const std::vector<Change> changes = ScreenOf(Lifecycle);
    std::vector<Change> withOthers;
    int codes = 0;
    for (Change change : changes) {
        if (change.code == SeenStartCode && ++codes == 1)
            change.scalePercent = 135;
        if (change.code == SeenStartCode && codes == 2) {
            change.code = SeenStretched;
            change.scalePercent = 150;
        }
        withOthers.push_back(change);
        if (change.code == SeenNothing && change.atUs > changes.front().atUs) {
            withOthers.push_back({change.atUs + 50000, SeenUnreadable});
            withOthers.push_back({change.atUs + 60000, SeenUnknown});
            withOthers.push_back({change.atUs + 70000, SeenNothing});
        }
    }
    const TraceLog trace = TraceOf(Lifecycle);
    TracedScreen screen = CaptureOf(withOthers, 3217000);
    const ClockOffsetFit fit = FindClockOffset(trace, screen);
    EXPECT_TRUE(fit.fits) << fit.problem;
    EXPECT_LE(llabs(fit.offsetUs - 3217000), FrameUs) << fit.offsetUs;
    EXPECT_EQ(fit.matched, 7);

    MoveOntoTracesClock(fit.offsetUs, &screen);
    const TraceReport report = ReportOnTrace(trace, screen);
    ASSERT_EQ(report.rows.size(), trace.calls.size());
    EXPECT_EQ(report.failures, 1);
    for (size_t i = 0; i < report.rows.size(); ++i) {
        const ReportRow& row = report.rows[i];
        EXPECT_EQ(row.call, &trace.calls[i]);
        const bool stretched = row.observed.decoded.code == SeenStretched;
        EXPECT_EQ(row.problems.rfind("StartCode stretched 1.5x", 0), stretched ? 0u : std::string::npos)
            << HostExports[row.call->exportId].name << ": " << row.problems;
        if (row.expected.code != SeenNothing && !stretched)
            EXPECT_EQ(row.observed.decoded.code, row.expected.code) << HostExports[row.call->exportId].name;
    }
}

// A code as late as allowed and another a moment after its call match at a
// narrow span of offsets only; the offset taken stays in it, both matched,
// though the quickest code is nearer its call there than half a sample.
TEST(ClockOffset, KeepsEveryCallMatchedWhereTheOffsetsThatMatchThemAllAreFew)
{
    const std::vector<Call> calls = {{0, 1501, "K2V_DDPostDisplay", 200.5}, {3000, 501, "K2V_DDPreDeinitialize", 0.2}};
    const ClockOffsetFit fit = FindClockOffset(TraceOf(calls), CaptureOf(ScreenOf(calls), 60000, 0));
    EXPECT_TRUE(fit.fits) << fit.problem;
    EXPECT_EQ(fit.matched, 2);
    EXPECT_EQ(fit.offsetUs, 60000 + 500);
}

// Two starts ten seconds apart: at the offset found both match, and the best
// other offset is one of the two ten seconds away, where one start's code
// is taken for the other's, matching one. A capture begun on a code counts
// that code where the log begins.
TEST(ClockOffset, NamesTheBestOtherOffsetAndCountsTheCodeALogBeginsOn)
{
    const std::vector<Call> calls = {{0, 0.1, "K2V_DDPostInitialize", 0},
                                     {500, 1501, "K2V_DDPostStart", 5},
                                     {10500, 1501, "K2V_DDPostStart", 5}};
    const TraceLog trace = TraceOf(calls);
    const int64_t offsetUs = 2000000;
    for (bool beginsOnACode : {false, true}) {
        std::vector<Change> changes = ScreenOf(calls);
        if (beginsOnACode)
            changes.erase(changes.begin());
        const ClockOffsetFit fit = FindClockOffset(trace, CaptureOf(changes, offsetUs, 0));
        const std::string name = beginsOnACode ? "begun on a code" : "begun before the codes";
        EXPECT_TRUE(fit.fits) << name << ": " << fit.problem;
        EXPECT_LE(llabs(fit.offsetUs - offsetUs), 5000) << name << ": found " << fit.offsetUs;
        EXPECT_EQ(fit.due, 2) << name;
        EXPECT_EQ(fit.matched, 2) << name;
        EXPECT_EQ(fit.nextMatched, 1) << name;
        EXPECT_LE(llabs(llabs(fit.nextOffsetUs - offsetUs) - 10000000), (AppearsWithin + 5) * 1000)
            << name << ": the best other offset " << fit.nextOffsetUs;
        EXPECT_NE(ClockOffsetFitText(fit).find("; the best other offset, "), std::string::npos) << name;
    }

    // One start and its code: one span of offsets matches it, and no other.
    const std::vector<Call> one(calls.begin(), calls.begin() + 2);
    const ClockOffsetFit fit = FindClockOffset(TraceOf(one), CaptureOf(ScreenOf(one), offsetUs, 0));
    EXPECT_TRUE(fit.fits) << fit.problem;
    EXPECT_EQ(fit.matched, 1);
    EXPECT_EQ(fit.nextMatched, 0);
    const std::string text = ClockOffsetFitText(fit);
    EXPECT_EQ(text.substr(text.size() - std::string("; no other offset matches any").size()),
              "; no other offset matches any")
        << text;
}

// Without the offset, a log 3.2 s ahead fails its calls; a given offset
// puts it right, and the report says on which clock the log was.
TEST(ClockOffset, AGivenOffsetMovesTheLogOntoTheTracesClock)
{
    const TraceLog trace = TraceOf(Lifecycle);
    TracedScreen screen = CaptureOf(ScreenOf(Lifecycle), 3217000);
    EXPECT_EQ(ReportOnTrace(trace, screen).failures, 7);
    MoveOntoTracesClock(3217000, &screen);
    const TraceReport report = ReportOnTrace(trace, screen);
    EXPECT_EQ(report.failures, 0);
    const std::string text = ReportText(trace, screen, report);
    EXPECT_NE(text.find(", on a clock 3217.0 ms ahead of the trace's, watched from -1.00 s to"), std::string::npos)
        << text;

    TracedScreen behind = CaptureOf(ScreenOf(Lifecycle), -1500);
    MoveOntoTracesClock(-1500, &behind);
    EXPECT_EQ(ReportOnTrace(trace, behind).failures, 0);
    EXPECT_NE(ReportText(trace, behind, report).find(", on a clock 1.5 ms behind the trace's"), std::string::npos);
}

// Where no offset fits, or more than one does, none is taken.
TEST(ClockOffset, RefusesWhereNoOneOffsetFits)
{
    // The same codes in the same order, but three seconds apart, as another
    // run of the host showed them: two calls at most line up at any offset.
    std::vector<Change> otherRun = {{Us(-1000), SeenNothing}};
    const SeenCode codes[] = {SeenStartCode, SeenStartCode, SeenStopCode, SeenStartCode,
                              SeenStopCode,  SeenInterlaceCode, SeenStopCode};
    for (int i = 0; i < 7; ++i) {
        otherRun.push_back({Us(3000.0 * i), codes[i]});
        otherRun.push_back({Us(3000.0 * i + 500), SeenNothing});
    }
    // One code at a steady rhythm: an offset a period off matches all but one.
    std::vector<Call> rhythm = {{0, 0.1, "K2V_DDPostInitialize", 0}};
    for (int i = 0; i < 6; ++i)
        rhythm.push_back({500 + 2000.0 * i, 501, "K2V_DDPreDeinitialize", 5});
    const std::vector<Call> nothingDue = {{0, 0.1, "K2V_DDPostInitialize", 0}, {500, 0.1, "K2V_DDPreQueue", 0}};
    // A long run: each of 1500 stop codes is tried against each call due one.
    std::vector<Call> longRun;
    for (int i = 0; i < 1500; ++i)
        longRun.push_back({1000.0 * i, 501, "K2V_DDPreDeinitialize", 5});

    const struct {
        const char* name;
        std::vector<Call> calls;
        std::vector<Change> screen;
        const char* problem;
    } cases[] = {
        {"another run's codes", Lifecycle, otherRun,
         "no clock offset fits: at best 2 of the 7 calls due a code had it on the screen in time (at "},
        {"one code at a steady rhythm", rhythm, ScreenOf(rhythm),
         "no one clock offset fits: at +1242.4 ms, 6 of the 6 calls due a code had it on the screen in time, and "
         "at -757.6 ms, 5"},
        {"no code on the screen", Lifecycle, {{Us(-1000), SeenNothing}, {Us(5000), SeenNothing}},
         "no clock offset can be found: the screen log shows no code"},
        {"codes of another kind alone", rhythm, {{Us(-1000), SeenNothing}, {Us(500), SeenInterlaceCode}},
         "no clock offset fits: no code the calls are due is on the screen"},
        {"no call due a code", nothingDue, ScreenOf(Lifecycle),
         "no clock offset can be found: no call in the trace is due a code"},
        {"too many pairs to try", longRun, ScreenOf(longRun),
         "no clock offset can be found: 2250000 pairs of a call and a code are more than the 2000000 tried"},
    };
    for (const auto& c : cases) {
        const ClockOffsetFit fit = FindClockOffset(TraceOf(c.calls), CaptureOf(c.screen, 1234000));
        EXPECT_FALSE(fit.fits) << c.name;
        EXPECT_EQ(fit.problem.find(c.problem), 0u) << c.name << ": " << fit.problem;
        EXPECT_EQ(ClockOffsetFitText(fit), fit.problem) << c.name;
    }
}

}  // namespace

namespace {

// A capture whose input broke while a code was held: the code goes on in
// the new stretch, and its first line there is no new appearance of it.
TracedScreen BrokenWhileHeld(int64_t offsetUs)
{
    WatchedInput input;
    input.url = "joined.ts";
    input.format = "mpegts";
    input.pixelFormat = "yuv420p";
    input.width = 800;
    input.height = 600;
    input.frameRate = "60";
    input.frameUs = FrameUs;
    Decoded nothing, start;
    start.code = SeenStartCode;
    const std::string text = InputLogHeader("k2v_screen_watch", input, 20) +
                             ScreenLogLine(Us(-1000) + offsetUs, 0xA, nothing) +
                             ScreenLogLine(Us(3) + offsetUs, 0xB, start) +
                             ClockBreakLine(Us(703) + offsetUs, -2470000) +
                             ScreenLogLine(Us(703) + offsetUs, 0xB, start) +
                             ScreenLogLine(Us(1503) + offsetUs, 0xA, nothing);
    TracedScreen screen;
    std::string error;
    EXPECT_TRUE(ReadTracedScreen(text, &screen, &error)) << error;
    return screen;
}

}  // namespace

// A second start 700 ms into the first's hold showed nothing of its own: the
// code on the screen after a break of the input is the first's, carried on,
// and matches no later call, whatever the offset.
TEST(ClockOffset, ACodeCarriedAcrossABreakIsNoNewAppearance)
{
    const TraceLog trace = TraceOf({{-100, 0.1, "K2V_DDPostInitialize", 0},
                                    {0, 1501, "K2V_DDPostStart", 3},
                                    {700, 1501, "K2V_DDPostStart", 3}});
    for (const int64_t offsetUs : {int64_t(0), int64_t(3217000)}) {
        SCOPED_TRACE(offsetUs);
        const ClockOffsetFit fit = FindClockOffset(trace, BrokenWhileHeld(offsetUs));
        EXPECT_EQ(fit.due, 2);
        EXPECT_EQ(fit.matched, 1);
        EXPECT_FALSE(fit.fits);
    }
}
