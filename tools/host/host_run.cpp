/*
 * Runs a list of plug-in calls one after another, judges each and writes a printed table and a
 * timeline picture. For a call, RunScenario gets the expectation, lets Observe make the call under
 * a watch, and passes both to Judge. The SlotModel is carried from call to call, so the order of
 * the list matters. The result is 0 if the calls went as expected, 1 if some did not, and 2 if the
 * display could not be opened or the picture not written.
 */
#include "host_run.h"

#include <stdio.h>

#include "band_watcher.h"
#include "expectations.h"
#include "host_display.h"
#include "timeline.h"

namespace {

// Any value but 0 would do: Observe takes a 0 after the call as proof that the plug-in wrote it.
enum : uint32_t { UntouchedQueueValue = 0xFFFFFFFF };

double MillisecondsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Multiplies before dividing, in doubles, to keep fractions: 25,000 ticks at 10,000,000 a
    // second give 2.5 ms.
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

void PrintHeader()
{
    printf("%8s  %-24s %4s  %-20s %-14s %8s  %-8s %s\n", "time", "export", "slot", "result", "code seen", "hold",
           "restored", "verdict");
}

void PrintRow(double atMs, const ScenarioCall& call, const Observation& seen, const std::string& problems)
{
    char hold[16] = "-";
    // The dash means that no code was seen. A code caught in a single sample has a span of zero
    // and prints as "0 ms".
    if (seen.seen.code != SeenNothing)
        snprintf(hold, sizeof(hold), "%.0f ms", seen.holdMs);
    printf("%7.2fs  %-24s %4u  %-20s %-14s %8s  %-8s %s\n", atMs / 1000.0, HostExports[call.exportId].name,
           call.slot, ResultName(seen.result).c_str(), SeenCodeName(seen.seen.code), hold,
           seen.restored ? "yes" : "NO", problems.empty() ? "ok" : ("FAIL: " + problems).c_str());
    // Gets the row out before the next call, so it is not lost in the buffer if the plug-in brings
    // the process down.
    fflush(stdout);
}

std::string LabelFor(double atMs, const ScenarioCall& call, const Expectation& expected, const Observation& seen,
                     const std::string& problems)
{
    char shown[64];
    if (seen.seen.code != SeenNothing)
        snprintf(shown, sizeof(shown), "%s held %.0f ms", SeenCodeName(seen.seen.code), seen.holdMs);
    else
        snprintf(shown, sizeof(shown), "nothing shown, expected %s", SeenCodeName(expected.code));
    char text[160];
    snprintf(text, sizeof(text), "%.2f s  %s, slot %u: %s  %s", atMs / 1000.0, HostExports[call.exportId].name,
             call.slot, shown, problems.empty() ? "ok" : "FAIL");
    return text;
}

// One call: a fresh frame, the band as it was, the call with the watcher on
// it, then the band as it is.
Observation Observe(const HostPlugin& plugin, const ScenarioCall& call, Place place, HostDisplay* display,
                    uint32_t frame, BandWatch* watch, std::vector<uint8_t>* after)
{
    // The new frame has to be drawn before the band is read; otherwise the picture's own movement
    // would count as a band not restored.
    ShowFrame(display, frame);
    std::vector<uint8_t> before;
    ReadBandBytes(*display, &before);

    Observation seen;
    uint32_t queueValue = UntouchedQueueValue;
    // Started before the clock is read, so that creating the thread does not count towards callMs.
    StartWatch(watch, display, place);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    seen.result = CallPlugin(plugin, call, display->primary, display->video, &queueValue);
    QueryPerformanceCounter(&end);
    // Ends the thread and settles `longest`; before this the watch's results must not be read, as
    // the thread still writes them.
    StopWatch(watch);

    seen.callMs = MillisecondsBetween(start, end);
    seen.seen = watch->longest.decoded;
    seen.holdMs = watch->longest.SpanMs();
    seen.queueValueCleared = queueValue == 0;
    ReadBandBytes(*display, after);
    // A popup leaves the surface alone, so there the test is that it has gone; on the surface the
    // bytes must match, padding included.
    seen.restored = place == InWindow ? FindOwnPopup() == nullptr : *after == before;
    return seen;
}

}  // namespace

int RunScenario(const HostPlugin& plugin, const std::vector<ScenarioCall>& calls, const std::string& dllPath,
                const std::string& picturePath)
{
    HostDisplay display;
    std::string error;
    if (!OpenDisplay(&display, &error)) {
        fprintf(stderr, "k2vhost: %s\n", error.c_str());
        CloseDisplay(&display);
        return 2;
    }

    SlotModel slots;
    std::vector<TimelineBand> bands;
    int failures = 0;
    LARGE_INTEGER origin, now;
    QueryPerformanceCounter(&origin);
    PrintHeader();
    for (size_t i = 0; i < calls.size(); ++i) {
        const ScenarioCall& call = calls[i];
        const Expectation expected = ExpectCall(call, &slots);
        QueryPerformanceCounter(&now);
        const double atMs = MillisecondsBetween(origin, now);
        // New for each call, so no code carries over from the one before.
        BandWatch watch;
        std::vector<uint8_t> after;
        const Observation seen = Observe(plugin, call, expected.place, &display, uint32_t(i), &watch, &after);
        const std::string problems = Judge(expected, seen);
        failures += problems.empty() ? 0 : 1;
        PrintRow(atMs, call, seen, problems);

        // A band with pixels if a code was seen, a label alone if one was expected but missing,
        // and no entry if neither.
        if (seen.seen.code != SeenNothing)
            bands.push_back({LabelFor(atMs, call, expected, seen, problems), watch.longest.pixels,
                             watch.longest.width, BandRows});
        else if (expected.code != SeenNothing)  // a code that never showed: its label alone
            bands.push_back({LabelFor(atMs, call, expected, seen, problems), {}, 0, 0});
        // Only the surface has bytes to show here; a popup left open is reported in the table.
        if (!seen.restored && expected.place == OnSurface)
            bands.push_back({"        the same band after the call: not restored",
                             BandColours(display, after), VideoWidth, BandRows});
    }
    // The bands hold their own pixels, so the timeline can be written after the surfaces are gone.
    CloseDisplay(&display);

    if (!WriteTimeline(picturePath, "k2vhost: " + dllPath, bands)) {
        fprintf(stderr, "k2vhost: cannot write %s\n", picturePath.c_str());
        return 2;
    }
    printf("%d of %u calls as expected; timeline in %s\n", int(calls.size()) - failures, unsigned(calls.size()),
           picturePath.c_str());
    return failures == 0 ? 0 : 1;
}
