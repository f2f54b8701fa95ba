#include "watch_mode.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "code_decoder.h"
#include "desktop_capture.h"
#include "unix_clock.h"
#include "watch_record.h"

namespace {

const char Usage[] =
    "usage: k2vhost watch [--seconds N] [--log FILE]\n"
    "Watches the top 20 rows of the primary screen (a code, or one stretched for a scaled\n"
    "desktop) and prints a line whenever the code there changes, and at the end how long each\n"
    "code stayed; --log also writes it all as CSV.\n"
    "Without --seconds it runs until Ctrl+C.\n";

struct WatchOptions {
    double seconds = 0;  // 0: until Ctrl+C
    std::string log;
};

bool ReadWatchOptions(int argc, char** argv, WatchOptions* options)
{
    for (int i = 0; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--seconds") == 0 && hasValue) {
            char* end = nullptr;
            options->seconds = strtod(argv[++i], &end);
            if (*end != '\0' || !(options->seconds > 0))
                return false;
        } else if (strcmp(argv[i], "--log") == 0 && hasValue) {
            options->log = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// Ctrl+C, Ctrl+Break or closing the console ends the watch; for a closed
// console Windows ends the process once the handler returns, so it waits
// for the summary to be written first.
volatile LONG StopRequested = 0;
HANDLE SummaryWritten = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event)
{
    InterlockedExchange(&StopRequested, 1);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && SummaryWritten != nullptr)
        WaitForSingleObject(SummaryWritten, 5000);
    return TRUE;
}

bool Stopping(const WatchOptions& options, int64_t startUs, int64_t nowUs)
{
    if (InterlockedCompareExchange(&StopRequested, 0, 0) != 0)
        return true;
    return options.seconds > 0 && double(nowUs - startUs) >= options.seconds * 1e6;
}

void PrintHeading(const DesktopCapture& capture)
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    printf("k2vhost watch: rows 0 to %u of the primary screen, %u pixels wide, by %s; Ctrl+C ends it.\n"
           "Started %04u-%02u-%02u %02u:%02u:%02u.%03u local time.\n\n",
           capture.rows - 1, capture.width, CaptureMethodName(capture.method), local.wYear, local.wMonth,
           local.wDay, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
    fflush(stdout);
}

// Samples until told to stop; every change goes to the console and the log.
void Watch(DesktopCapture* capture, const WatchOptions& options, FILE* log, WatchRecord* record, uint64_t* failed)
{
    // Duplication opens with a first picture; BitBlt has none until it reads.
    Decoded seen;
    if (!capture->pixels.empty())
        seen = DecodeBand(capture->pixels.data(), capture->width, capture->rows);
    const int64_t startUs = UnixMicrosecondsNow();
    int64_t firstUs = 0;
    for (int64_t nowUs = startUs; !Stopping(options, startUs, nowUs); nowUs = UnixMicrosecondsNow()) {
        const CaptureMethod method = capture->method;
        const CaptureResult result = CaptureRows(capture);
        const int64_t atUs = UnixMicrosecondsNow();
        if (capture->method != method)
            printf("(desktop duplication was lost; from here on by %s)\n", CaptureMethodName(capture->method));
        if (result == CaptureFailed) {
            ++*failed;
            continue;
        }
        if (result == CaptureChanged)
            seen = DecodeBand(capture->pixels.data(), capture->width, capture->rows);
        WatchChange change;
        if (!RecordSample(record, atUs, seen, &change))
            continue;
        if (change.first)
            firstUs = atUs;
        fputs(ChangeLine(change, firstUs).c_str(), stdout);
        fflush(stdout);
        if (log != nullptr) {
            fputs(ChangeCsv(change, firstUs).c_str(), log);
            fflush(log);
        }
    }
    FinishRecord(record);
}

}  // namespace

int RunScreenWatch(int argc, char** argv)
{
    WatchOptions options;
    if (!ReadWatchOptions(argc, argv, &options)) {
        fputs(Usage, stderr);
        return 2;
    }
    FILE* log = nullptr;
    if (!options.log.empty() && (log = fopen(options.log.c_str(), "w")) == nullptr) {
        fprintf(stderr, "k2vhost: cannot write %s\n", options.log.c_str());
        return 2;
    }
    DesktopCapture capture;
    if (!OpenDesktopCapture(&capture, StretchedCodeRows)) {
        fprintf(stderr, "k2vhost: cannot read the screen (error %lu)\n", GetLastError());
        if (log != nullptr)
            fclose(log);
        return 2;
    }
    SummaryWritten = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    PrintHeading(capture);
    if (log != nullptr) {
        fputs(ChangeCsvHeader, log);
        fflush(log);
    }

    WatchRecord record;
    uint64_t failed = 0;
    Watch(&capture, options, log, &record, &failed);
    CloseDesktopCapture(&capture);

    printf("\n%s%s", SummaryText(record).c_str(), RateVerdict(record).c_str());
    if (failed > 0)
        printf("%llu reads of the screen failed and are not counted.\n", static_cast<unsigned long long>(failed));
    fflush(stdout);
    if (log != nullptr) {
        fputs(SummaryCsv(record).c_str(), log);
        fclose(log);
    }
    SetEvent(SummaryWritten);
    return 0;
}
