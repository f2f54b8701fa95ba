#include "judge/trace_report.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "K2VXJQ_DD.h"
#include "model/host_exports.h"
#include "model/trace_warnings.h"
#include "support/text_file.h"

namespace {

// The watcher's summary says how long its watch lasted from its first sample.
int64_t WatchEndUs(const ScreenLog& log)
{
    if (!log.summarised || log.lines.empty())
        return 0;
    return log.lines.front().atUs + int64_t(log.summary.seconds * 1e6);
}

// The screen is judged from the call's start until it has settled after the
// call, but never past the start of the next call that has a code due: a
// code that call paints must not be taken for this one's. It is never
// before the call's end either, so that a call that another thread's call
// overlaps keeps its whole time (and the trace says it overlapped). A call
// due no code has nothing to put back: it is judged while it ran, not after,
// when the host's own drawing (its first picture after initialising, say)
// may change the rows. Nor is it past the end of the watch. A log read from
// frames shows the settled screen only at the next frame, so it is given a
// frame longer.
int64_t SettledUs(const std::vector<TracedCall>& calls, const std::vector<Expectation>& expected, size_t i,
                  const TracedScreen& screen)
{
    const int64_t endUs = calls[i].startUs + calls[i].durationUs;
    if (expected[i].code == SeenNothing)
        return endUs;
    int64_t settledUs = endUs + ScreenSettlesUs + TimeResolutionUs(screen.log);
    for (size_t next = i + 1; next < calls.size(); ++next)
        if (expected[next].code != SeenNothing) {
            settledUs = std::min(settledUs, std::max(endUs, calls[next].startUs));
            break;
        }
    if (screen.endUs != 0)
        settledUs = std::min(settledUs, std::max(endUs, screen.endUs));
    return settledUs;
}

// Why the screen log cannot tell what the call showed; empty when it can.
std::string Uncovered(const TracedCall& call, const TracedScreen& screen)
{
    char text[128] = "";
    if (screen.log.lines.empty())
        snprintf(text, sizeof(text), "not on the screen log: it holds no sample");
    else if (call.startUs < screen.log.lines.front().atUs)
        snprintf(text, sizeof(text), "not on the screen log: the watcher started %.2f s after the call began",
                 double(screen.log.lines.front().atUs - call.startUs) / 1e6);
    else if (screen.endUs != 0 && screen.endUs < call.startUs)
        snprintf(text, sizeof(text), "not on the screen log: the watcher stopped %.2f s before the call began",
                 double(call.startUs - screen.endUs) / 1e6);
    else if (screen.endUs != 0 && screen.endUs < call.startUs + call.durationUs)
        snprintf(text, sizeof(text), "not on the screen log: the watcher stopped %.2f s after the call began, "
                 "before it ended", double(screen.endUs - call.startUs) / 1e6);
    return text;
}

// A cause the report names itself, of the same kind as one of the copy's warnings.
struct Cause {
    TraceWarning kind;
    std::string text;
};

// What the trace tells of a call whose code did not do what was due.
std::string Causes(const TracedCall& call, const Expectation& expected, const Observation& observed)
{
    std::vector<Cause> causes;
    const bool surfaceCode = expected.code != SeenNothing && expected.place == OnSurface;
    if (surfaceCode && call.format.bitsPerPixel == 4)
        causes.push_back({FourBitFormat, FourBitFormatCause()});
    else if (surfaceCode && observed.sampled && observed.decoded.code == SeenNothing &&
             IsOffTheScreen(call.target.kind))
        causes.push_back({OffScreenTarget, OffScreenTargetCause(call.target.kind)});
    if (observed.decoded.code == SeenStretched && IsUnawareOnScaledDesktop(call.display))
        causes.push_back({UnawareOnScaledDesktop, UnawareOnScaledDesktopCause(call.display.dpi)});
    // The copy's own warnings say more: each of a kind that no cause above has said.
    for (const std::string& warning : call.warnings) {
        const TraceWarning kind = WarningKindOf(warning);
        bool said = false;
        for (const Cause& cause : causes)
            said = said || cause.kind == kind;
        if (!said)
            causes.push_back({kind, warning});
    }
    std::string joined;
    for (const Cause& cause : causes)
        joined += (joined.empty() ? "" : "; ") + cause.text;
    return joined;
}

// A painting hook or interlace command that was due no code: why, from the
// slots as they stood before it.
std::string WhyNothingWasDue(const TracedCall& call, const SlotModel& before, bool initializedBefore)
{
    const uint32_t slot = call.slot;
    if (IsInterlaceCommand(call.exportId))
        return NothingDueText(InterlaceServesSlotZeroOnly, slot);
    if (!IsPaintingHook(call.exportId))
        return "";
    if (slot >= SlotCount)
        return NothingDueText(OutsideTheTable, slot);
    if (call.exportId == PostDisplay && before.codeShown[slot])
        return NothingDueText(ShownAtAnEarlierDisplay, slot);
    if (!before.initialized[slot] && initializedBefore)
        return NothingDueText(NotInitialisedAgain, slot);
    if (!before.initialized[slot])
        return NothingDueText(NeverInitialised, slot);
    return "";
}

std::string Seconds(int64_t fromUs, int64_t toUs)
{
    char text[32];
    snprintf(text, sizeof(text), "%.2f s", double(toUs - fromUs) / 1e6);
    return text;
}

// How the log's times are known: to within a frame of the input it was read
// from, or to the millisecond of a screen's samples; and on which clock.
std::string TimedText(const TracedScreen& screen)
{
    const WatchedInput& input = screen.log.input;
    std::string text;
    char line[160];
    const int64_t resolutionUs = TimeResolutionUs(screen.log);
    if (!input.url.empty() && resolutionUs > 0) {
        snprintf(line, sizeof(line), ", its times to within a frame (%.1f ms)", double(resolutionUs) / 1000.0);
        text = ", read from the input " + input.url + line;
    } else if (!input.url.empty()) {
        text = ", read from the input " + input.url + " at no known frame rate, its times taken as to the millisecond";
    }
    size_t clockBreaks = 0, newSizes = 0;
    for (const ScreenStretch& stretch : screen.log.breaks) {
        clockBreaks += stretch.clockBroke ? 1 : 0;
        newSizes += stretch.width != 0 ? 1 : 0;
    }
    if (clockBreaks + newSizes > 0) {
        snprintf(line, sizeof(line), ", in %zu stretches (clock breaks of the input: %zu, new frame sizes: %zu; no "
                 "call is judged across one)", screen.log.breaks.size() + 1, clockBreaks, newSizes);
        text += line;
    }
    if (screen.clockOffsetUs != 0) {
        snprintf(line, sizeof(line), ", on a clock %.1f ms %s the trace's",
                 double(llabs(screen.clockOffsetUs)) / 1000.0, screen.clockOffsetUs > 0 ? "ahead of" : "behind");
        text += line;
    }
    return text;
}

std::string HeaderText(const TraceLog& trace, const TracedScreen& screen)
{
    std::string text = "k2vhost report: host pid " + std::to_string(trace.pid) + ", real plug-in " + trace.realDll +
                       ", " + std::to_string(trace.calls.size()) + " calls";
    if (trace.lastLineUnfinished)
        text += " (and an unfinished last line, left out)";
    text += "; screen log " + std::to_string(screen.log.width) + " pixels wide" + TimedText(screen);
    if (!trace.calls.empty() && !screen.log.lines.empty()) {
        const int64_t origin = trace.calls.front().startUs;
        text += ", watched from " + Seconds(origin, screen.log.lines.front().atUs) + " to " +
                (screen.endUs != 0 ? Seconds(origin, screen.endUs)
                                   : Seconds(origin, screen.log.lines.back().atUs) + " or later (no end line)");
    }
    return text;
}

}  // namespace

bool ReadTracedScreen(const std::string& text, TracedScreen* screen, std::string* error)
{
    *screen = TracedScreen();
    if (!AddScreenLogText(&screen->log, text + "\n", error))
        return false;
    if (screen->log.width == 0) {
        *error = "screen log line " + std::to_string(screen->log.linesRead) + ": the log ends before its header";
        return false;
    }
    screen->endUs = WatchEndUs(screen->log);
    return true;
}

bool ReadTracedScreenFile(const std::string& path, TracedScreen* screen, std::string* error)
{
    std::string text;
    if (!ReadWholeFile(path, &text)) {
        *error = "cannot read the screen log " + path;
        return false;
    }
    if (!ReadTracedScreen(text, screen, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

TracedDue ExpectTracedCalls(const TraceLog& trace)
{
    TracedDue due;
    SlotModel slots;
    bool everInitialized[SlotCount] = {};
    for (const TracedCall& call : trace.calls) {
        due.before.push_back(slots);
        due.initializedBefore.push_back(call.slot < SlotCount && everInitialized[call.slot]);
        due.expected.push_back(ExpectCall(ScenarioCallOf(call), &slots));
        // The trace does not see the queue value after the call.
        due.expected.back().clearsQueueValue = false;
        for (uint32_t slot = 0; slot < SlotCount; ++slot)
            everInitialized[slot] = everInitialized[slot] || slots.initialized[slot];
    }
    return due;
}

TraceReport ReportOnTrace(const TraceLog& trace, const TracedScreen& screen)
{
    const std::vector<TracedCall>& calls = trace.calls;
    const TracedDue due = ExpectTracedCalls(trace);
    const std::vector<Expectation>& expected = due.expected;

    TraceReport report;
    for (size_t i = 0; i < calls.size(); ++i) {
        ReportRow row;
        row.call = &calls[i];
        row.atMs = double(calls[i].startUs - calls.front().startUs) / 1000.0;
        row.expected = expected[i];
        const std::string uncovered = Uncovered(calls[i], screen);
        if (uncovered.empty())
            row.onScreen = JudgeScreen(screen.log, calls[i].startUs, SettledUs(calls, expected, i, screen));
        TakeScreenCall(row.onScreen, LogOfTheScreen, &row.observed);
        if (!uncovered.empty())
            row.observed.uncovered = uncovered;
        row.observed.result = calls[i].result;
        row.observed.callMs = double(calls[i].durationUs) / 1000.0;

        row.problems = Judge(row.expected, row.observed);
        std::string causes = row.problems.empty() ? "" : Causes(calls[i], row.expected, row.observed);
        // The set-up's fault before any: an input that could not show the code.
        if (!row.problems.empty() && !screen.log.input.cannotCarryCode.empty())
            causes = "the screen log's input cannot carry a code: " + screen.log.input.cannotCarryCode +
                     (causes.empty() ? "" : "; " + causes);
        if (!causes.empty())
            row.problems += " (" + causes + ")";
        if (row.problems.empty() && row.expected.code == SeenNothing)
            row.note = WhyNothingWasDue(calls[i], due.before[i], due.initializedBefore[i]);
        report.failures += row.problems.empty() ? 0 : 1;
        report.rows.push_back(row);
    }
    return report;
}

std::string ReportText(const TraceLog& trace, const TracedScreen& screen, const TraceReport& report)
{
    std::string text = HeaderText(trace, screen) + "\n";
    if (trace.calls.empty())
        return text + "The trace holds no calls: the host called no export of the copy.\n";
    text += TableHeader() + "\n";
    std::string warnings;
    const std::vector<RunRow> rows = ReportRunRows(report);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = report.rows[i];
        text += TableRow(rows[i]) + "\n";
        for (const std::string& warning : row.call->warnings) {
            char where[64];
            snprintf(where, sizeof(where), "%7.2fs  %s, slot %u: ", row.atMs / 1000.0,
                     HostExports[row.call->exportId].name, unsigned(row.call->slot));
            warnings += where + warning + "\n";
        }
    }
    if (!warnings.empty())
        text += "The trace's warnings:\n" + warnings;
    return text;
}

std::vector<RunRow> ReportRunRows(const TraceReport& report)
{
    std::vector<RunRow> rows;
    for (const ReportRow& row : report.rows) {
        rows.push_back(RowOfCall(row.atMs, row.call->exportId, row.call->slot, row.expected, row.observed,
                                 row.problems));
        rows.back().note = row.note;
    }
    return rows;
}

RunBands ReportBands(const TraceReport& report)
{
    RunBands bands;
    for (const ReportRow& row : report.rows) {
        const std::string label =
            BandLabel(row.atMs, row.call->exportId, row.call->slot, row.expected, row.observed, row.problems);
        AddScreenBands(label, row.expected, row.observed, row.onScreen, &bands);
    }
    return bands;
}
