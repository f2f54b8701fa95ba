// k2v_screen_watch: the project's view of the cable. Reads the top rows of an
// X display's screen from outside Wine, as often as the display answers, and
// logs every change with the code the equipment would read in it.
//
//   k2v_screen_watch [--display NAME] [--rows N] [--seconds S] [--out FILE]
//                    [--ready FILE] [--snapshots FILE]
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "screen_capture.h"
#include "screen_log.h"
#include "unix_clock.h"

namespace {

const char Usage[] =
    "usage: k2v_screen_watch [--display NAME] [--rows N] [--seconds S] [--out FILE] [--ready FILE]\n"
    "                        [--snapshots FILE]\n"
    "Logs every change of the top rows of the X screen (default 20 rows, $DISPLAY): the time in\n"
    "microseconds on the Unix clock, a hash of the rows and the code they carry (rows 0 to 9; a\n"
    "code stretched for a scaled desktop, up to 20). Runs for S seconds, or until SIGINT or\n"
    "SIGTERM. --ready FILE is made once the first sample is logged; --snapshots FILE receives the\n"
    "rows of every logged sample as raw RGB.\n";

// A sample every half millisecond at most: far more than a 60 Hz display
// needs, and the X server is left room to draw.
enum : int64_t { MinimumSampleGapUs = 500 };

struct Options {
    std::string display;
    uint32_t rows = 20;
    double seconds = 0;  // 0: until a signal
    std::string out, ready, snapshots;
};

volatile sig_atomic_t Stopping = 0;

void OnStopSignal(int)
{
    Stopping = 1;
}

bool ReadOptions(int argc, char** argv, Options* options)
{
    if ((argc - 1) % 2 != 0)
        return false;
    for (int i = 1; i < argc; i += 2) {
        const char* value = argv[i + 1];
        if (strcmp(argv[i], "--display") == 0)
            options->display = value;
        else if (strcmp(argv[i], "--rows") == 0)
            options->rows = uint32_t(strtoul(value, nullptr, 10));
        else if (strcmp(argv[i], "--seconds") == 0)
            options->seconds = strtod(value, nullptr);
        else if (strcmp(argv[i], "--out") == 0)
            options->out = value;
        else if (strcmp(argv[i], "--ready") == 0)
            options->ready = value;
        else if (strcmp(argv[i], "--snapshots") == 0)
            options->snapshots = value;
        else
            return false;
    }
    return options->rows >= 10 && options->seconds >= 0;
}

void SleepMicroseconds(int64_t microseconds)
{
    const timespec pause = {time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    nanosleep(&pause, nullptr);
}

bool Touch(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "w");
    return file != nullptr && fclose(file) == 0;
}

struct Watch {
    FILE* log = nullptr;
    FILE* snapshots = nullptr;
    uint64_t samples = 0;
    int64_t worstGapUs = 0;
};

void LogChange(Watch* watch, int64_t at, uint64_t hash, const Decoded& decoded, const std::vector<Rgb>& pixels)
{
    fputs(ScreenLogLine(at, hash, decoded).c_str(), watch->log);
    fflush(watch->log);
    if (watch->snapshots != nullptr) {
        fwrite(pixels.data(), sizeof(Rgb), pixels.size(), watch->snapshots);
        fflush(watch->snapshots);
    }
}

// Samples until the time is up or a signal comes. A sample's time is the
// middle of its round trip to the server.
bool Run(ScreenCapture* capture, const Options& options, Watch* watch)
{
    const uint32_t width = CaptureWidth(capture);
    const int64_t startMono = MonotonicMicroseconds();
    const int64_t endMono = options.seconds > 0 ? startMono + int64_t(options.seconds * 1e6) : INT64_MAX;
    std::vector<Rgb> pixels;
    uint64_t lastHash = 0;
    int64_t lastMono = 0;
    for (int64_t mono = startMono; !Stopping && mono < endMono; mono = MonotonicMicroseconds()) {
        if (lastMono != 0 && mono - lastMono < MinimumSampleGapUs)
            SleepMicroseconds(MinimumSampleGapUs - (mono - lastMono));
        const int64_t before = UnixMicrosecondsNow();
        const int64_t beforeMono = MonotonicMicroseconds();
        if (!CaptureRows(capture))
            return false;
        const int64_t at = (before + UnixMicrosecondsNow()) / 2;
        if (lastMono != 0 && beforeMono - lastMono > watch->worstGapUs)
            watch->worstGapUs = beforeMono - lastMono;
        lastMono = beforeMono;

        const uint64_t hash = CapturedHash(capture);
        if (watch->samples == 0 || hash != lastHash) {
            CapturedRgb(capture, &pixels);
            LogChange(watch, at, hash, DecodeBand(pixels.data(), width, options.rows), pixels);
        }
        if (watch->samples++ == 0 && !options.ready.empty() && !Touch(options.ready))
            return false;
        lastHash = hash;
    }
    const double seconds = double(MonotonicMicroseconds() - startMono) / 1e6;
    const ScreenLogSummary summary = {watch->samples, seconds, seconds > 0 ? watch->samples / seconds : 0,
                                      watch->worstGapUs / 1000.0};
    fputs(ScreenLogSummaryLine(summary).c_str(), watch->log);
    fflush(watch->log);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ReadOptions(argc, argv, &options)) {
        fputs(Usage, stderr);
        return 2;
    }
    std::string error;
    ScreenCapture* capture = OpenScreenCapture(options.display, options.rows, &error);
    if (capture == nullptr) {
        fprintf(stderr, "k2v_screen_watch: %s\n", error.c_str());
        return 2;
    }
    Watch watch;
    watch.log = options.out.empty() ? stdout : fopen(options.out.c_str(), "w");
    if (!options.snapshots.empty())
        watch.snapshots = fopen(options.snapshots.c_str(), "wb");
    if (watch.log == nullptr || (!options.snapshots.empty() && watch.snapshots == nullptr)) {
        fprintf(stderr, "k2v_screen_watch: cannot write the log\n");
        CloseScreenCapture(capture);
        return 2;
    }
    const char* display = options.display.empty() ? getenv("DISPLAY") : options.display.c_str();
    fputs(ScreenLogHeader("k2v_screen_watch", display ? display : "", CaptureWidth(capture), options.rows).c_str(),
          watch.log);

    signal(SIGINT, OnStopSignal);
    signal(SIGTERM, OnStopSignal);
    const bool ok = Run(capture, options, &watch);
    if (!ok)
        fprintf(stderr, "k2v_screen_watch: lost the display\n");
    CloseScreenCapture(capture);
    if (watch.snapshots != nullptr)
        fclose(watch.snapshots);
    if (watch.log != stdout)
        fclose(watch.log);
    return ok ? 0 : 1;
}
