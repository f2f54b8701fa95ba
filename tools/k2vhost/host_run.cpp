#include "host_run.h"

#include <stdio.h>

#include "band_watcher.h"
#include "expectations.h"
#include "screen_log.h"
#include "timeline.h"
#include "unix_clock.h"
#include "win32_clock.h"

namespace {

enum : uint32_t { UntouchedQueueValue = 0xFFFFFFFF };
// How long the host keeps drawing and handling its messages after the frame
// before a call, and after a call before it reads the screen log, so that
// what was drawn has reached the screen and the watcher has seen it.
enum : DWORD { FrameSettlesMs = 30, CallSettlesMs = 100 };
// A window just shown, or a display mode just set, takes longer to show.
enum : DWORD { DisplaySettlesMs = 500 };

void PrintHeader()
{
    printf("%8s  %-24s %4s  %-20s %-14s %8s %8s  %-8s %s\n", "time", "export", "slot", "result", "code seen",
           "after", "hold", "restored", "verdict");
}

void PrintRow(double atMs, const ScenarioCall& call, const Observation& seen, const std::string& problems)
{
    char hold[16] = "-", after[16] = "-";
    if (seen.seen.code != SeenNothing) {
        snprintf(hold, sizeof(hold), seen.stillShown ? "%.0f+ ms" : "%.0f ms", seen.holdMs);
        if (seen.onScreen)
            snprintf(after, sizeof(after), "%.0f ms", seen.afterMs);
    }
    printf("%7.2fs  %-24s %4u  %-20s %-14s %8s %8s  %-8s %s\n", atMs / 1000.0, HostExports[call.exportId].name,
           call.slot, ResultName(seen.result).c_str(), SeenCodeName(seen.seen.code), after, hold,
           seen.restored ? "yes" : "NO", problems.empty() ? "ok" : ("FAIL: " + problems).c_str());
    fflush(stdout);
}

// A stretched code with what it stretches; an unknown one without its colours.
std::string ShownCode(const Decoded& seen)
{
    return seen.code == SeenStretched ? DecodedText(seen) : SeenCodeName(seen.code);
}

std::string LabelFor(double atMs, const ScenarioCall& call, const Expectation& expected, const Observation& seen,
                     const std::string& problems)
{
    char shown[96];
    if (seen.seen.code != SeenNothing && seen.onScreen)
        snprintf(shown, sizeof(shown), "%s on the screen %.0f ms, from %.0f ms into the call",
                 ShownCode(seen.seen).c_str(), seen.holdMs, seen.afterMs);
    else if (seen.seen.code != SeenNothing)
        snprintf(shown, sizeof(shown), "%s held %.0f ms", ShownCode(seen.seen).c_str(), seen.holdMs);
    else if (seen.onScreen)
        snprintf(shown, sizeof(shown), "%s never reached the screen", SeenCodeName(expected.code));
    else
        snprintf(shown, sizeof(shown), "nothing shown, expected %s", SeenCodeName(expected.code));
    char text[192];
    snprintf(text, sizeof(text), "%.2f s  %s, slot %u: %s  %s", atMs / 1000.0, HostExports[call.exportId].name,
             call.slot, shown, problems.empty() ? "ok" : "FAIL");
    return text;
}

// What the host's own reads add to a failure seen on the screen.
std::string InHostAccount(const HostDisplay& display, Place place, const BandWatch* watch, bool bandBack,
                          bool memoryWasScreen)
{
    if (place == InWindow)
        return FindOwnPopup() != nullptr ? "the popup window is still open" : "";
    std::string account;
    if (watch != nullptr) {
        char text[96];
        if (watch->longest.decoded.code != SeenNothing)
            snprintf(text, sizeof(text), "%s on the %s surface for %.0f ms, ",
                     SeenCodeName(watch->longest.decoded.code), HostTargetName(display.kind), watch->longest.SpanMs());
        else
            snprintf(text, sizeof(text), "no code on the %s surface, ", HostTargetName(display.kind));
        account = text;
    }
    account += bandBack ? "band back in the surface's memory" : "band not back in the surface's memory";
    if (!memoryWasScreen)
        account += ", whose band before the call was not what the screen showed";
    return account;
}

struct Screen {
    std::string logPath, snapshotsPath;
    ScreenLog log;
};

bool SamePixels(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue)
            return false;
    return true;
}

// Whether the target's band in memory before the call was what the screen
// showed then, by the watcher's snapshot; true when there is none to compare.
bool MemoryWasScreen(const HostDisplay& display, const Screen& screen, const ScreenCall& shown,
                     const std::vector<uint8_t>& before)
{
    std::vector<Rgb> onScreen;
    if (display.kind == TargetOffscreen || !shown.sampled || screen.log.width != display.width ||
        screen.log.rows != BandRows ||
        !ReadSnapshot(screen.snapshotsPath, screen.log, screen.log.lines[shown.startLine].snapshot, &onScreen))
        return true;
    return SamePixels(onScreen, BandColours(display, before));
}

struct CallRecord {
    Observation seen;
    ScreenCall onScreen;  // with the screen watched
    BandWatch watch;      // the host's own reading, when it made one
    std::vector<uint8_t> after;
};

// One call: a fresh frame, the band as it was, the call (with the host's
// own watcher on it where that cannot change what the screen shows), then
// the band as it is, in the host's memory and, once the screen has settled,
// on the screen.
bool Observe(const HostPlugin& plugin, const ScenarioCall& call, Place place, HostDisplay* display, Screen* screen,
             CallRecord* record, std::string* error)
{
    ShowFrame(display);
    ShowFramesFor(display, FrameSettlesMs);
    std::vector<uint8_t> before;
    ReadBandBytes(*display, &before);

    Observation& seen = record->seen;
    const bool watchInHost = screen == nullptr || (display->kind == TargetOffscreen && place == OnSurface);
    uint32_t queueValue = UntouchedQueueValue;
    if (watchInHost)
        StartWatch(&record->watch, display, place);
    const int64_t startUs = UnixMicrosecondsNow();
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    seen.result = CallPlugin(plugin, call, display->target, display->target, &queueValue);
    QueryPerformanceCounter(&end);
    if (watchInHost)
        StopWatch(&record->watch);
    seen.callMs = MillisecondsBetween(start, end);
    seen.queueValueCleared = queueValue == 0;
    ReadBandBytes(*display, &record->after);
    const bool bandBack = record->after == before;
    ShowFramesFor(display, CallSettlesMs);

    if (screen == nullptr) {
        seen.seen = record->watch.longest.decoded;
        seen.holdMs = record->watch.longest.SpanMs();
        seen.restored = place == InWindow ? FindOwnPopup() == nullptr : bandBack;
        return true;
    }
    const int64_t settledUs = UnixMicrosecondsNow();
    if (!ReadScreenLogFile(screen->logPath, &screen->log, error))
        return false;
    const ScreenCall& shown = record->onScreen = JudgeScreen(screen->log, startUs, settledUs);
    seen.onScreen = true;
    seen.sampled = shown.sampled;
    seen.seen = shown.seen;
    seen.holdMs = shown.onScreenMs;
    seen.afterMs = shown.afterMs;
    seen.stillShown = shown.stillShown;
    seen.restored = shown.restored;

    const bool memoryWasScreen = MemoryWasScreen(*display, *screen, shown, before);
    seen.inHost = InHostAccount(*display, place, watchInHost ? &record->watch : nullptr, bandBack, memoryWasScreen);
    return true;
}

// The picture's bands from what the screen showed, read once the run is over.
struct PendingSnapshot {
    size_t band, snapshot;
};

void FillFromSnapshots(const std::string& path, const ScreenLog& log, const std::vector<PendingSnapshot>& pending,
                       std::vector<TimelineBand>* bands)
{
    for (const PendingSnapshot& wanted : pending) {
        TimelineBand& band = (*bands)[wanted.band];
        if (!path.empty() && ReadSnapshot(path, log, wanted.snapshot, &band.pixels)) {
            band.width = log.width;
            band.rows = log.rows;
        }
    }
}

void AddBands(double atMs, const ScenarioCall& call, const Expectation& expected, const CallRecord& record,
              const HostDisplay& display, const std::string& problems, std::vector<TimelineBand>* bands,
              std::vector<PendingSnapshot>* pending)
{
    const Observation& seen = record.seen;
    const std::string label = LabelFor(atMs, call, expected, seen, problems);
    const char notRestored[] = "        the same band after the call: not restored";
    if (!seen.onScreen) {
        if (seen.seen.code != SeenNothing)
            bands->push_back({label, record.watch.longest.pixels, record.watch.longest.width, BandRows});
        else if (expected.code != SeenNothing)  // a code that never showed: its label alone
            bands->push_back({label, {}, 0, 0});
        if (!seen.restored && expected.place == OnSurface)
            bands->push_back({notRestored, BandColours(display, record.after), display.width, BandRows});
        return;
    }
    if (seen.seen.code != SeenNothing) {
        pending->push_back({bands->size(), record.onScreen.codeLine});
        bands->push_back({label, {}, 0, 0});
    } else if (expected.code != SeenNothing) {
        bands->push_back({label, {}, 0, 0});
    }
    if (!seen.restored && seen.sampled) {
        pending->push_back({bands->size(), record.onScreen.endLine});
        bands->push_back({notRestored, {}, 0, 0});
    }
}

void PrintWhatIsJudged(const HostDisplay& display, const RunOptions& options)
{
    printf("k2vhost: target %s, %ux%u at %u bits per pixel; ", HostTargetName(display.kind), unsigned(display.width),
           unsigned(display.height), unsigned(display.format.dwRGBBitCount));
    if (options.screenLog.empty())
        printf("judged on the host's own reads\n");
    else
        printf("judged on the screen, as %s logged it\n", options.screenLog.c_str());
}

}  // namespace

int RunScenario(const HostPlugin& plugin, const std::vector<ScenarioCall>& calls, const RunOptions& options)
{
    HostDisplay display;
    std::string error;
    if (!OpenDisplay(options.target, &display, &error)) {
        fprintf(stderr, "k2vhost: %s\n", error.c_str());
        CloseDisplay(&display);
        return 2;
    }
    Screen screen;
    screen.logPath = options.screenLog;
    screen.snapshotsPath = options.screenSnapshots;
    Screen* watched = options.screenLog.empty() ? nullptr : &screen;
    PrintWhatIsJudged(display, options);
    // Under Wine the first lock of a windowed primary fetches it from the
    // screen and shows it black for a moment; that happens here, not in a call.
    std::vector<uint8_t> firstRead;
    ReadBandBytes(display, &firstRead);
    ShowFrame(&display);
    ShowFramesFor(&display, DisplaySettlesMs);

    SlotModel slots;
    std::vector<TimelineBand> bands;
    std::vector<PendingSnapshot> pending;
    int failures = 0;
    LARGE_INTEGER origin, now;
    QueryPerformanceCounter(&origin);
    PrintHeader();
    for (size_t i = 0; i < calls.size(); ++i) {
        const ScenarioCall& call = calls[i];
        const Expectation expected = ExpectCall(call, &slots);
        QueryPerformanceCounter(&now);
        const double atMs = MillisecondsBetween(origin, now);
        CallRecord record;
        if (!Observe(plugin, call, expected.place, &display, watched, &record, &error)) {
            fprintf(stderr, "k2vhost: %s\n", error.c_str());
            CloseDisplay(&display);
            return 2;
        }
        const std::string problems = Judge(expected, record.seen);
        failures += problems.empty() ? 0 : 1;
        PrintRow(atMs, call, record.seen, problems);
        AddBands(atMs, call, expected, record, display, problems, &bands, &pending);
    }
    CloseDisplay(&display);
    FillFromSnapshots(options.screenSnapshots, screen.log, pending, &bands);

    const std::string title = "k2vhost: " + options.dllPath + ", target " + HostTargetName(options.target) +
                              (options.screenLog.empty() ? ", the bands as the host read them"
                                                         : ", the bands as the screen showed them");
    if (!WriteTimeline(options.picturePath, title, bands)) {
        fprintf(stderr, "k2vhost: cannot write %s\n", options.picturePath.c_str());
        return 2;
    }
    printf("%d of %u calls as expected; timeline in %s\n", int(calls.size()) - failures, unsigned(calls.size()),
           options.picturePath.c_str());
    return failures == 0 ? 0 : 1;
}
