#include "host_run.h"

#include <stdio.h>

#include "band_reads.h"
#include "call_sampling.h"
#include "exit_status.h"
#include "host_frames.h"
#include "host_reads.h"
#include "own_watcher.h"
#include "run_ending.h"
#include "judge/band_holder.h"
#include "judge/expectations.h"
#include "judge/run_table.h"
#include "cable/screen_log.h"
#include "support/clock.h"
#include "support/text_file.h"
#include "support/win32/folders.h"
#include "cable/watch_record.h"

namespace {

enum : uint32_t { UntouchedQueueValue = 0xFFFFFFFF };
// How long the host keeps drawing and handling its messages after the frame
// before a call, so that what was drawn has reached the screen and the
// watcher has seen it; after a call it does so for ScreenSettlesMs.
enum : DWORD { FrameSettlesMs = 30 };
// A window just shown, or a display mode just set, takes longer to show.
enum : DWORD { DisplaySettlesMs = 500 };

// What the host's own reads add to a failure seen on the screen.
std::string InHostAccount(const HostDisplay& display, Place place, const ScreenCall* read, bool bandBack,
                          bool memoryWasScreen)
{
    if (place == InWindow)
        return FindOwnPopup() != nullptr ? "the popup window is still open" : "";
    std::string account;
    if (read != nullptr) {
        char text[96];
        if (read->seen.code != SeenNothing)
            snprintf(text, sizeof(text), "%s on the %s surface for %.0f ms, ", SeenCodeName(read->seen.code),
                     ArrangementName(display.layout), read->onScreenMs);
        else
            snprintf(text, sizeof(text), "no code on the %s surface, ", ArrangementName(display.layout));
        account = text;
    }
    account += bandBack ? "band back in the surface's memory" : "band not back in the surface's memory";
    if (!memoryWasScreen)
        account += ", whose band before the call was not what the screen showed";
    return account;
}

// The run's rows and where it is, written together whenever either changes
// (rows.json beside the picture).
struct RunRecord {
    std::string path;
    std::vector<RunRow> rows;
    RunStep step;
};

bool WriteRecord(const RunRecord& record, std::string* error)
{
    if (WriteWholeFile(record.path, RunRowsJson(record.rows, record.step)))
        return true;
    *error = "cannot write " + record.path;
    return false;
}

// Before each of its own steps: where the run is, so that a run that ends
// there says whose step it was. A step that cannot be written is told by
// the next row's write, which ends the run.
void Enter(RunRecord* record, const std::string& doing)
{
    record->step.doing = doing;
    if (record->step.at == StepIn)
        record->step.at = StepAfter;
    std::string error;
    WriteRecord(*record, &error);
}

void EnterThePluginsCall(RunRecord* record)
{
    record->step.doing.clear();
    record->step.at = StepIn;
    std::string error;
    WriteRecord(*record, &error);
    record->step.pluginCalled = true;
}

// The surface its own reads are of, as a step names it: "its own read of
// the front buffer".
std::string OwnRead(const HostDisplay& display, const char* read = "read")
{
    const char* surface = display.layout == ArrangedFlipChain   ? "front buffer"
                          : display.layout == ArrangedOffscreen ? "off-screen surface"
                                                                : "primary";
    return std::string("its own ") + read + " of the " + surface;
}

const char DrawingItsPicture[] = "drawing its picture";

struct Screen {
    std::string logPath, snapshotsPath;
    ScreenLog log;
    OwnWatcher* watcher = nullptr;  // k2vhost's own while it runs, when the log is its
};

// Whether the target's band in memory before the call was what the screen
// showed then, by the watcher's snapshot; true when there is none to compare.
bool MemoryWasScreen(const HostDisplay& display, const Screen& screen, const ScreenCall& shown,
                     const std::vector<uint8_t>& before)
{
    std::vector<Rgb> onScreen;
    if (display.layout == ArrangedOffscreen || !shown.sampled || screen.log.width != display.width ||
        screen.log.rows != BandRows ||
        !ReadSnapshot(screen.snapshotsPath, screen.log, screen.log.lines[shown.startLine].snapshot, &onScreen))
        return true;
    return onScreen == BandColours(display, before);
}

// The colour the plug-in fills the band with before it puts the rows back:
// the first of the code the call was due (every code begins so).
Rgb FillColour(SeenCode due)
{
    Rgb fill = {0, 0, 0};
    if (!CodeRowColour(due, 0, &fill))
        CodeRowColour(SeenStartCode, 0, &fill);
    return fill;
}

// Whose pixels a band not put back held, from the rows a log kept at the
// call's start and at its end; empty where they cannot be had.
template <typename ReadRowsOf>
std::string WhoseBand(const ScreenLog& log, const ScreenCall& judged, SeenCode due, ReadRowsOf read)
{
    std::vector<Rgb> before, after;
    if (!judged.sampled || judged.restored || !read(log.lines[judged.startLine].snapshot, &before) ||
        !read(log.lines[judged.endLine].snapshot, &after))
        return "";
    return BandAfterText(WhoseBandAfter(before, after, log.width, log.rows, FillColour(due)));
}

struct CallRecord {
    Observation observed;
    int64_t startUs = 0;
    std::vector<uint8_t> before, after;  // the target's band in the host's memory
    bool readInHost = false;
    CallSampling hostReads;  // the host's own reads, when it made them
    ScreenCall inHost;       // judged on them
    ScreenCall onScreen;     // judged on the screen
};

// A fresh frame, the band as it was, the call timed (with the host's own
// reads sampled around it when asked, and judged), then the band as the
// call left it in memory.
void MakeCall(const HostPlugin& plugin, const ScenarioCall& call, Place place, bool readInHost, HostDisplay* display,
              RunRecord* run, CallRecord* record)
{
    run->step.exportId = call.exportId;
    run->step.at = StepBefore;
    Enter(run, DrawingItsPicture);
    ShowFrame(display);
    ShowFramesFor(display, FrameSettlesMs);
    Enter(run, OwnRead(*display));
    ReadBandBytes(*display, &record->before);

    record->readInHost = readInHost;
    uint32_t queueValue = UntouchedQueueValue;
    if (readInHost) {
        Enter(run, "the start of " + OwnRead(*display, "reads"));
        StartCallSampling(&record->hostReads, display, place);
    }
    EnterThePluginsCall(run);
    record->startUs = UnixMicrosecondsNow();
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    record->observed.result = CallPlugin(plugin, call, display->target, display->target, &queueValue);
    QueryPerformanceCounter(&end);
    if (readInHost) {
        Enter(run, "the end of " + OwnRead(*display, "reads"));
        StopCallSampling(&record->hostReads);
        record->inHost = JudgeScreen(record->hostReads.log, record->startUs, record->hostReads.stoppedUs);
    }
    record->observed.callMs = MillisecondsBetween(start, end);
    record->observed.queueValueCleared = queueValue == 0;
    Enter(run, OwnRead(*display));
    ReadBandBytes(*display, &record->after);
}

// The call as the host's own reads saw it. Reads that gave no rows after
// the call returned leave the band as it left it unknown: k2vhost's to
// tell, not the plug-in's fault.
void TakeHostReads(const HostDisplay& display, Place place, SeenCode due, CallRecord* record)
{
    const CallSampling& reads = record->hostReads;
    TakeScreenCall(record->inHost, LogOfTheHostsReads, &record->observed);
    if (record->inHost.sampled && !reads.readAfterTheCall) {
        char text[160];
        snprintf(text, sizeof(text), "%s gave no rows for %u ms after the call returned: the band as the call "
                 "left it is not known", OwnRead(display, "reads").c_str(), unsigned(AfterTheCallWithinMs));
        record->observed.sampled = false;
        record->observed.uncovered = std::string("k2vhost: ") + text;
        return;
    }
    if (place != OnSurface || record->observed.restored)
        return;
    // The band is back when the reads after the call show what the host's own
    // read found there just before it, even where the reads' line in force at
    // the call's start is another (a read held up by the load).
    std::vector<Rgb> after;
    if (KeptSnapshot(reads.snapshots, reads.log, reads.log.lines[record->inHost.endLine].snapshot, &after) &&
        after == BandColours(display, record->before)) {
        record->observed.restored = true;
        return;
    }
    record->observed.bandAfter =
        WhoseBand(reads.log, record->inHost, due, [&](size_t snapshot, std::vector<Rgb>* pixels) {
            return KeptSnapshot(reads.snapshots, reads.log, snapshot, pixels);
        });
}

// Once the screen has settled: what the watcher logged during the call, and
// what the host's own reads add to explain a failure. Its own watcher must
// have watched until then.
bool JudgeOnTheScreen(const HostDisplay& display, Place place, SeenCode due, Screen* screen, CallRecord* record,
                      std::string* error)
{
    const int64_t settledUs = UnixMicrosecondsNow();
    if (screen->watcher != nullptr && !OwnWatcherRuns(*screen->watcher, error))
        return false;
    if (!ReadScreenLogFile(screen->logPath, &screen->log, error))
        return false;
    record->onScreen = JudgeScreen(screen->log, record->startUs, settledUs);
    TakeScreenCall(record->onScreen, LogOfTheScreen, &record->observed);
    if (!screen->snapshotsPath.empty())
        record->observed.bandAfter =
            WhoseBand(screen->log, record->onScreen, due, [&](size_t snapshot, std::vector<Rgb>* pixels) {
                return ReadSnapshot(screen->snapshotsPath, screen->log, snapshot, pixels);
            });
    const bool memoryWasScreen = MemoryWasScreen(display, *screen, record->onScreen, record->before);
    record->observed.inHost = InHostAccount(display, place, record->readInHost ? &record->inHost : nullptr,
                                            record->after == record->before, memoryWasScreen);
    return true;
}

// One call, judged as the run judges; both ways are screen logs, judged by
// the one judge. The host's own reads run beside the screen watcher only on
// the off-screen surface, which no one sees: their message handling would
// change what the screen shows.
bool Observe(const HostPlugin& plugin, const ScenarioCall& call, const Expectation& expected, Judging judging,
             HostDisplay* display, Screen* screen, RunRecord* run, CallRecord* record, std::string* error)
{
    const Place place = expected.place;
    const bool readInHost = judging == JudgedOnHostReads || (display->layout == ArrangedOffscreen && place == OnSurface);
    MakeCall(plugin, call, place, readInHost, display, run, record);
    Enter(run, DrawingItsPicture);
    ShowFramesFor(display, ScreenSettlesMs);
    if (judging == JudgedOnHostReads) {
        TakeHostReads(*display, place, expected.code, record);
        return true;
    }
    Enter(run, "reading its watcher's log");
    return JudgeOnTheScreen(*display, place, expected.code, screen, record, error);
}

// The call's bands, as the screen showed them or as the host read them: the
// host's are filled at once from the call's own snapshots, the screen's once
// the run is over.
void AddBands(double atMs, const ScenarioCall& call, const Expectation& expected, Judging judging,
              const CallRecord& record, const std::string& problems, RunBands* bands)
{
    const std::string label = BandLabel(atMs, call.exportId, call.slot, expected, record.observed, problems);
    const ScreenCall& shown = judging == JudgedOnScreen ? record.onScreen : record.inHost;
    AddScreenBands(label, expected, record.observed, shown, bands);
    if (judging == JudgedOnHostReads)
        FillFromKeptSnapshots(record.hostReads.snapshots, record.hostReads.log, bands);
}

void PrintWhatIsJudged(const HostDisplay& display, const RunOptions& options)
{
    printf("k2vhost: target %s, %ux%u at %u bits per pixel; ", ArrangementName(display.layout), unsigned(display.width),
           unsigned(display.height), unsigned(display.format.dwRGBBitCount));
    if (options.judging == JudgedOnHostReads)
        printf("judged on the host's own reads\n");
    else
        printf("judged on the screen, as %s logged it\n",
               options.screenLog.empty() ? "its own watcher" : options.screenLog.c_str());
}

// Under Wine the first lock of a windowed primary fetches it from the
// screen and shows it black for a moment; that happens here, not in a call.
void LetTheDisplaySettle(HostDisplay* display, RunRecord* run)
{
    std::vector<uint8_t> firstRead;
    Enter(run, OwnRead(*display));
    ReadBandBytes(*display, &firstRead);
    Enter(run, DrawingItsPicture);
    ShowFrame(display);
    ShowFramesFor(display, DisplaySettlesMs);
}

struct PlayedRun {
    Screen screen;
    RunBands bands;
    RunRecord record;  // the rows so far, as data: a run ended in a call has those before it
    int failures = 0;
};

// Every call in turn, its row printed and written as soon as it is judged.
bool PlayCalls(const HostPlugin& plugin, const std::vector<ScenarioCall>& calls, Judging judging,
               HostDisplay* display, PlayedRun* run, std::string* error)
{
    SlotModel slots;
    LARGE_INTEGER origin, now;
    QueryPerformanceCounter(&origin);
    printf("%s\n", TableHeader().c_str());
    for (const ScenarioCall& call : calls) {
        const Expectation expected = ExpectCall(call, &slots);
        QueryPerformanceCounter(&now);
        const double atMs = MillisecondsBetween(origin, now);
        CallRecord record;
        if (!Observe(plugin, call, expected, judging, display, &run->screen, &run->record, &record, error)) {
            *error = std::string("during ") + HostExports[call.exportId].name + ": " + *error;
            return false;
        }
        const std::string problems = Judge(expected, record.observed);
        run->failures += problems.empty() ? 0 : 1;
        run->record.rows.push_back(RowOfCall(atMs, call.exportId, call.slot, expected, record.observed, problems));
        printf("%s\n", TableRow(run->record.rows.back()).c_str());
        fflush(stdout);
        if (!WriteRecord(run->record, error))
            return false;
        AddBands(atMs, call, expected, judging, record, problems, &run->bands);
    }
    return true;
}

bool RunCannotGoOn(const std::string& error)
{
    fprintf(stderr, "k2vhost: %s\n", error.c_str());
    return false;
}

// The screen's log the run is judged on: the one it was handed or, with
// none, its own watcher's, whose first lines say how it reads the screen.
bool TakeTheScreen(const RunOptions& options, OwnWatcher* watcher, Screen* screen)
{
    screen->logPath = options.screenLog;
    screen->snapshotsPath = options.screenSnapshots;
    if (options.judging == JudgedOnHostReads || !options.screenLog.empty())
        return true;
    std::string error;
    if (!StartOwnWatcher(FolderOf(options.picturePath), watcher, &error) ||
        !ReadScreenLogFile(watcher->logPath, &screen->log, &error))
        return RunCannotGoOn(error + "; --judge host-reads judges each call on the host's own reads instead");
    screen->logPath = watcher->logPath;
    screen->snapshotsPath = watcher->snapshotsPath;
    screen->watcher = watcher;
    printf("k2vhost: %s reads the %s; its log %s\n", OwnWatcherName(*watcher).c_str(), screen->log.display.c_str(),
           watcher->logPath.c_str());
    return true;
}

// Its own watcher stopped, with its log whole, and the sampling it reached
// said plainly: a time is right only to within its longest gap.
bool EndOwnWatch(Screen* screen)
{
    std::string error;
    if (!StopOwnWatcher(screen->watcher, &error) ||
        !ReadScreenLogFile(screen->logPath, &screen->log, &error))
        return RunCannotGoOn(error);
    if (!screen->log.summarised)
        return RunCannotGoOn(OwnWatcherName(*screen->watcher) + " stopped without its closing line on the sampling");
    screen->watcher = nullptr;  // it has gone
    const ScreenLogSummary& sampling = screen->log.summary;
    printf("k2vhost: its watcher sampled the screen %.0f times a second, the longest gap %.1f ms: ", sampling.perSecond,
           sampling.worstGapMs);
    if (TimesWithinAFrame(sampling))
        printf("enough to time a code to within a frame (16.7 ms at 60 Hz)\n");
    else
        printf("TOO FEW to time a code to within a frame (16.7 ms at 60 Hz); "
               "a time above may be off by up to %.1f ms\n",
               sampling.worstGapMs);
    return true;
}

// The display taken for the run and given back when it ends, before the
// picture is written. Its own watcher samples while the display is k2vhost's,
// so that the sampling it says it reached is that of the calls, not of a
// change of the display's mode.
bool PlayOnTheDisplay(const HostPlugin& plugin, const std::vector<ScenarioCall>& calls, const RunOptions& options,
                      PlayedRun* run)
{
    HostDisplay display;
    OwnWatcher watcher;
    std::string error;
    run->record.step.exportId = calls.empty() ? -1 : calls.front().exportId;
    run->record.step.doing = "its set-up of the display";
    if (!WriteRecord(run->record, &error) || !OpenDisplay(options.layout, &display, &error))
        return RunCannotGoOn(error);
    Enter(&run->record, "the start of its watcher");
    if (!TakeTheScreen(options, &watcher, &run->screen))
        return false;
    PrintWhatIsJudged(display, options);
    LetTheDisplaySettle(&display, &run->record);
    if (!PlayCalls(plugin, calls, options.judging, &display, run, &error))
        return RunCannotGoOn(error);
    Enter(&run->record, "the end of its watcher");
    return run->screen.watcher == nullptr || EndOwnWatch(&run->screen);
}

}  // namespace

int RunScenario(const HostPlugin& plugin, const std::vector<ScenarioCall>& calls, const RunOptions& options)
{
    PlayedRun run;
    run.record.path = FolderOf(options.picturePath) + RunRowsFileName;
    MakeFoldersFor(run.record.path);
    if (!PlayOnTheDisplay(plugin, calls, options, &run))
        return ExitCannotRun;
    RunEnding ending;
    ending.program = "k2vhost";
    ending.snapshotsPath = run.screen.snapshotsPath;
    ending.picturePath = options.picturePath;
    ending.title = "k2vhost: " + options.dllPath + ", target " + ArrangementName(options.layout) +
                   (options.judging == JudgedOnHostReads ? ", the bands as the host read them"
                                                         : ", the bands as the screen showed them");
    ending.calls = int(calls.size());
    ending.failures = run.failures;
    return EndRun(ending, run.screen.log, &run.bands);
}
