/*
 * Watches the top rows of the screen until the time is up, Ctrl+C is pressed or a named event is
 * set, then prints a summary. The output files, the stop event and the screen are opened in that
 * order, and a failure of one ends the watch before it samples. SampleScreen does the watching and
 * calls back into this code to ask whether to stop and to print each change. The console handler
 * shares StopRequested and SummaryWritten with the watching thread.
 */
#include "watch_mode.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "cable/win32/desktop_screen.h"
#include "cable/code_decoder.h"
#include "cable/screen_sampling.h"
#include "exit_status.h"

namespace {

const char Synopsis[] =
    "usage: k2vhost watch [--seconds N] [--log FILE] [--snapshots FILE] [--ready FILE] [--stop-event NAME]\n";

// A function and not a constant, as the number of rows is put in from StretchedCodeRows.
std::string Description()
{
    return "Watches the top " + std::to_string(StretchedCodeRows) +
           " rows of the primary screen (a code, or one stretched for a scaled\n"
           "desktop) and prints a line whenever the code there changes, and at the end how long each\n"
           "code stayed. Without --seconds it runs until Ctrl+C, or until the event --stop-event is set.\n";
}

struct WatchOptions {
    double seconds = 0;  // 0: until Ctrl+C or the stop event
    std::string log, snapshots, ready, stopEvent;
};

bool ReadWatchOptions(int argc, char** argv, WatchOptions* options, int* status)
{
    CLI::App app("", "k2vhost watch");
    PrepareTable(app, Synopsis, Description());
    app.footer(ExitStatusUsage());
    app.add_option("--seconds", options->seconds, "how long it watches")->type_name("N")->check(NumberFrom(0, true));
    app.add_option("--log", options->log,
                   "every change of the rows as a screen log, the format the Linux screen watcher writes")
        ->type_name("FILE");
    app.add_option("--snapshots", options->snapshots, "each change's rows as raw RGB")->type_name("FILE");
    app.add_option("--ready", options->ready, "made once the first sample is logged")->type_name("FILE");
    app.add_option("--stop-event", options->stopEvent, "a named event that ends the watch when set")
        ->type_name("NAME");
    return ReadCommandLine(app, std::vector<std::string>(argv, argv + argc), status);
}

// Ctrl+C, Ctrl+Break or closing the console ends the watch; for a closed
// console Windows ends the process once the handler returns, so it waits
// for the summary to be written first.
volatile LONG StopRequested = 0;
// Null until RunScreenWatch makes it, and the handler tests for that before it waits.
HANDLE SummaryWritten = nullptr;

// Windows calls this on a thread of its own, hence the interlocked write. Returning TRUE keeps the
// default handler from ending the process at Ctrl+C, so the summary can still be printed.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    InterlockedExchange(&StopRequested, 1);
    // After Ctrl+C and Ctrl+Break the process lives on, so there is nothing to wait for. The other
    // events wait at most 5 seconds.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && SummaryWritten != nullptr)
        WaitForSingleObject(SummaryWritten, 5000);
    return TRUE;
}

// The event of the program that started the watch (k2vhost's own run), which
// sets it to end the watch as Ctrl+C would; null when there is none.
HANDLE StopEvent = nullptr;

bool StopRequestedByConsoleOrEvent(void*)
{
    // Exchanging 0 for 0 reads the flag without changing it, and a wait of 0 ms asks the event
    // without holding up the sampling.
    return InterlockedCompareExchange(&StopRequested, 0, 0) != 0 ||
           (StopEvent != nullptr && WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0);
}

// The method, and why BitBlt when it is.
void PrintHeading(const DuplicatedScreen& source)
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    printf("k2vhost watch: rows 0 to %u of the primary screen, %u pixels wide, by %s; Ctrl+C ends it.\n",
           StretchedCodeRows - 1, source.Width(), source.MethodName().c_str());
    if (!source.WhyBitBlt().empty())
        printf("Not by desktop duplication: %s.\n", source.WhyBitBlt().c_str());
    printf("Started %04u-%02u-%02u %02u:%02u:%02u.%03u local time.\n\n", local.wYear, local.wMonth, local.wDay,
           local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
    // When the output goes to a file, as it does for a watcher that k2vhost starts itself, the C
    // library holds lines back until its buffer is full. Flushing makes each one readable at once.
    fflush(stdout);
}

// A change of method while it watches, between the changes of the code.
void PrintNote(const std::string& line)
{
    printf("(%s)\n", line.c_str());
    fflush(stdout);
}

void PrintChange(const WatchChange& change, int64_t firstUs, void*)
{
    fputs(ChangeLine(change, firstUs).c_str(), stdout);
    fflush(stdout);
}

// A file the watch writes, closed when the watch ends.
struct WatchFile {
    FILE* file = nullptr;

    WatchFile() = default;
    ~WatchFile()
    {
        if (file != nullptr)
            fclose(file);
    }
    // A copy would hold the same FILE, and both destructors would close it.
    WatchFile(const WatchFile&) = delete;
    WatchFile& operator=(const WatchFile&) = delete;
};

// None is opened for an empty path.
bool OpenWatchFile(const std::string& path, const char* mode, WatchFile* opened)
{
    // An empty path counts as success and leaves file null, which is what SampleScreen is then
    // given.
    if (path.empty() || (opened->file = fopen(path.c_str(), mode)) != nullptr)
        return true;
    fprintf(stderr, "k2vhost: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int RunScreenWatch(int argc, char** argv)
{
    WatchOptions options;
    int status = ExitAsExpected;
    if (!ReadWatchOptions(argc, argv, &options, &status))
        return status;
    WatchFile log, snapshots;
    // The snapshots are raw bytes and need "wb": in text mode Windows would write each byte 10 as
    // 13 and 10 and shift all the rows after it.
    if (!OpenWatchFile(options.log, "w", &log) || !OpenWatchFile(options.snapshots, "wb", &snapshots))
        return ExitCannotRun;
    // The event is opened, not created, so a mistyped name fails here and does not leave a watch
    // that nobody can stop by it. SYNCHRONIZE is the one right that a wait needs.
    if (!options.stopEvent.empty() &&
        (StopEvent = OpenEventA(SYNCHRONIZE, FALSE, options.stopEvent.c_str())) == nullptr) {
        fprintf(stderr, "k2vhost: there is no event %s to stop by (error %lu)\n", options.stopEvent.c_str(),
                GetLastError());
        return ExitCannotRun;
    }
    std::string error;
    const std::unique_ptr<DuplicatedScreen> source = OpenDesktopScreen(StretchedCodeRows, &error);
    if (source == nullptr) {
        fprintf(stderr, "k2vhost: %s\n", error.c_str());
        return ExitCannotRun;
    }
    // Made before the handler is registered, so a console closed right after that finds an event
    // to wait for. It is manual-reset and stays set once the summary is out.
    SummaryWritten = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    PrintHeading(*source);
    source->onNote = PrintNote;

    SamplingOptions sampling;
    sampling.program = "k2vhost watch";
    // The method in use at the start; a change to another one while it watches is told through
    // PrintNote.
    sampling.display = std::string("primary by ") + source->MethodName();
    sampling.seconds = options.seconds;
    sampling.stopRequested = StopRequestedByConsoleOrEvent;
    sampling.onChange = PrintChange;
    sampling.log = log.file;
    sampling.snapshots = snapshots.file;
    sampling.ready = options.ready;
    const SamplingResult result = SampleScreen(source.get(), sampling);

    printf("\n%s%s", SummaryText(result.record).c_str(), RateVerdict(result.record).c_str());
    if (result.failedReads > 0)
        printf("%llu reads of the screen failed and are not counted.\n",
               static_cast<unsigned long long>(result.failedReads));
    fflush(stdout);
    // Has to follow the flush: it lets a waiting handler return, after which Windows may end the
    // process with the summary still in the buffer.
    SetEvent(SummaryWritten);
    // Reported after the summary, so a ready file that could not be made does not cost the results
    // of the watch.
    if (result.readyFailed) {
        fprintf(stderr, "k2vhost: cannot write %s\n", options.ready.c_str());
        return ExitCannotRun;
    }
    return ExitAsExpected;
}
