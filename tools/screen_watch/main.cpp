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

#include <string>
#include <vector>

#include "cable/code_decoder.h"
#include "cable/screen_sampling.h"

namespace {

const char Usage[] =
    "usage: k2v_screen_watch [--display NAME] [--rows N] [--seconds S] [--out FILE] [--ready FILE]\n"
    "                        [--snapshots FILE]\n"
    "Logs every change of the top rows of the X screen (default %u rows, $DISPLAY): the time in\n"
    "microseconds on the Unix clock, a hash of the rows and the code they carry (rows 0 to 9; a\n"
    "code stretched for a scaled desktop, up to %u). Runs for S seconds, or until SIGINT or\n"
    "SIGTERM. --ready FILE is made once the first sample is logged; --snapshots FILE receives the\n"
    "rows of every logged sample as raw RGB.\n";

// A sample every half millisecond at most: far more than a 60 Hz display
// needs, and the X server is left room to draw.
enum : int64_t { MinimumSampleGapUs = 500 };

struct Options {
    std::string display;
    uint32_t rows = StretchedCodeRows;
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

bool StopRequested(void*)
{
    return Stopping != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ReadOptions(argc, argv, &options)) {
        fprintf(stderr, Usage, unsigned(StretchedCodeRows), unsigned(StretchedCodeRows));
        return 2;
    }
    std::string error;
    const std::unique_ptr<ScreenSource> source = OpenScreenSource(options.display, options.rows, &error);
    if (source == nullptr) {
        fprintf(stderr, "k2v_screen_watch: %s\n", error.c_str());
        return 2;
    }
    SamplingOptions sampling;
    sampling.program = "k2v_screen_watch";
    const char* display = options.display.empty() ? getenv("DISPLAY") : options.display.c_str();
    sampling.display = display ? display : "";
    sampling.rows = options.rows;
    sampling.seconds = options.seconds;
    sampling.minimumGapUs = MinimumSampleGapUs;
    sampling.stopRequested = StopRequested;
    sampling.ready = options.ready;
    sampling.log = options.out.empty() ? stdout : fopen(options.out.c_str(), "w");
    if (!options.snapshots.empty())
        sampling.snapshots = fopen(options.snapshots.c_str(), "wb");
    if (sampling.log == nullptr || (!options.snapshots.empty() && sampling.snapshots == nullptr)) {
        fprintf(stderr, "k2v_screen_watch: cannot write the log\n");
        return 2;
    }

    signal(SIGINT, OnStopSignal);
    signal(SIGTERM, OnStopSignal);
    const SamplingResult result = SampleScreen(source.get(), sampling);
    if (result.lost)
        fprintf(stderr, "k2v_screen_watch: lost the display\n");
    if (result.readyFailed)
        fprintf(stderr, "k2v_screen_watch: cannot make %s\n", options.ready.c_str());
    if (sampling.snapshots != nullptr)
        fclose(sampling.snapshots);
    if (sampling.log != stdout)
        fclose(sampling.log);
    return result.lost || result.readyFailed ? 1 : 0;
}
