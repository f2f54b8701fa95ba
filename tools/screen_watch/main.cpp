// k2v_screen_watch: the project's view of the cable. Reads the top rows of an
// X display's screen from outside Wine, as often as the display answers, or
// of every frame of an FFmpeg input (a capture device on the cable, a
// recording of it), and logs every change with the code the equipment would
// read in it.
//
//   k2v_screen_watch [--display NAME] [--rows N] [--seconds S] [--out FILE]
//                    [--ready FILE] [--snapshots FILE]
//   k2v_screen_watch --input URL [--input-format NAME] [--input-option KEY=VALUE]...
//                    [--start UNIX_US] [--rows N] [--seconds S] [--out FILE] ...
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "cable/code_decoder.h"
#include "cable/ffmpeg/input_screen.h"
#include "cable/screen_sampling.h"
#include "support/command_line.h"
#include "exit_status.h"

static_assert(int(ExitUsage) == int(CommandLineRefused), "a refused command line is a usage error");

namespace {

const char Synopsis[] =
    "usage: k2v_screen_watch [--display NAME] [--rows N] [--seconds S] [--out FILE] [--ready FILE]\n"
    "                        [--snapshots FILE]\n"
    "       k2v_screen_watch --input URL [--input-format NAME] [--input-option KEY=VALUE]...\n"
    "                        [--start UNIX_US] [--rows N] [--seconds S] [--out FILE] [--ready FILE]\n"
    "                        [--snapshots FILE]\n";

std::string Description()
{
    return "Logs every change of the top rows of the X screen (default " + std::to_string(StretchedCodeRows) +
           " rows, $DISPLAY): the time in\n"
           "microseconds on the Unix clock, a hash of the rows and the code they carry (rows 0 to 9; a\n"
           "code stretched for a scaled desktop, up to " +
           std::to_string(StretchedCodeRows) +
           "). Runs for S seconds, or until SIGINT or\n"
           "SIGTERM. --ready FILE is made once the first sample is logged; --snapshots FILE receives the\n"
           "rows of every logged sample as raw RGB.\n"
           "--input reads every frame of an FFmpeg input instead, as ffmpeg's -f NAME -KEY VALUE -i URL\n"
           "would: a capture device (--input-format v4l2 --input /dev/video0 --input-option\n"
           "input_format=mjpeg --input-option video_size=1920x1080 --input-option framerate=60), FFmpeg's X\n"
           "input (--input-format x11grab --input :1), a stream or a recording. Each frame is logged at its\n"
           "own time: a live input's on the Unix clock, a recording's from its start, its creation_time or\n"
           "--start (Unix microseconds of its first frame). A recording is read to its end; a live input\n"
           "for S seconds, or until a signal. An input is read as the cable: a code the graphics card or\n"
           "the capture scaled with the whole picture is read with its factor, in " +
           std::to_string(CableBandRows) + " rows by default.\n";
}

std::string ExitStatuses()
{
    std::string text = ExitStatusText({
        {ExitFine, "all was read"},
        {ExitLost, "the display was lost, or the ready file could not be made"},
        {ExitUsage, "bad options, or the display or the log cannot be opened"},
    });
    text += "For an input:\n";
    for (const InputExit& exit : InputExits)
        text += ExitStatusRow(exit.status, exit.meaning);
    return text;
}

// A sample every half millisecond at most: far more than a 60 Hz display
// needs, and the X server is left room to draw.
enum : int64_t { MinimumSampleGapUs = 500 };

struct Options {
    std::string display;
    uint32_t rows = 0;  // 0: as many as the decoder reads where the band is read
    double seconds = 0;  // 0: until a signal
    std::string out, ready, snapshots;
    InputSettings input;  // its url empty: the X screen
};

volatile sig_atomic_t Stopping = 0;

void OnStopSignal(int)
{
    Stopping = 1;
}

// An FFmpeg option as ffmpeg's -KEY VALUE takes it: a key, then its value.
const CLI::Validator KeyEqualsValue(
    [](std::string& text) {
        const size_t equals = text.find('=');
        return equals != std::string::npos && equals > 0 ? std::string() : "'" + text + "' is not KEY=VALUE";
    },
    "");

// The table of options; the rows default by where the band is read.
bool ReadOptions(int argc, char** argv, Options* options, int* status)
{
    CLI::App app("", "k2v_screen_watch");
    PrepareTable(app, Synopsis, Description());
    app.footer(ExitStatuses());
    std::vector<std::string> inputOptions;
    app.add_option("--display", options->display, "the X display (default $DISPLAY)")->type_name("NAME");
    app.add_option("--rows", options->rows, "the rows read from the top")
        ->type_name("N")
        ->check(WholeNumber())
        ->check(NumberFrom(10));
    app.add_option("--seconds", options->seconds, "how long a live watch runs (0: until a signal)")
        ->type_name("S")
        ->check(NumberFrom(0));
    app.add_option("--out", options->out, "the log (default standard output)")->type_name("FILE");
    app.add_option("--ready", options->ready, "made once the first sample is logged")->type_name("FILE");
    app.add_option("--snapshots", options->snapshots, "the rows of every logged sample as raw RGB")
        ->type_name("FILE");
    CLI::Option* input = app.add_option("--input", options->input.url, "an FFmpeg input")
                             ->type_name("URL")
                             ->excludes("--display");
    app.add_option("--input-format", options->input.format, "FFmpeg's input format, as -f NAME")
        ->type_name("NAME")
        ->needs(input);
    app.add_option("--input-option", inputOptions, "an option of the input, as -KEY VALUE; again for more")
        ->type_name("KEY=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(KeyEqualsValue)
        ->needs(input);
    app.add_option("--start", options->input.startUs, "Unix microseconds of a recording's first frame")
        ->type_name("UNIX_US")
        ->check(WholeNumber(true))
        ->needs(input);
    if (!ReadCommandLine(app, argc, argv, status))
        return false;
    for (const std::string& option : inputOptions) {
        const size_t equals = option.find('=');
        options->input.options.emplace_back(option.substr(0, equals), option.substr(equals + 1));
    }
    options->input.startGiven = app.count("--start") > 0;
    if (options->rows == 0)
        options->rows = options->input.url.empty() ? uint32_t(StretchedCodeRows) : uint32_t(CableBandRows);
    options->input.rows = options->rows;
    return true;
}

bool StopRequested(void*)
{
    return Stopping != 0;
}

void Say(const std::string& url, const std::string& what)
{
    fprintf(stderr, "k2v_screen_watch: %s: %s\n", url.c_str(), what.c_str());
}

// The watchdog's thread: a read that never returns is left behind, and the
// log, flushed at every line, is complete as it stands.
void OnStall(int64_t quietUs, void* context)
{
    char what[96];
    snprintf(what, sizeof(what), "no frame for %.1f s: the input stopped delivering frames", double(quietUs) / 1e6);
    Say(static_cast<const Options*>(context)->input.url, what);
    _exit(ExitStatusOf(InputStalled));
}

std::unique_ptr<ScreenSource> OpenSource(Options* options, SamplingOptions* sampling, int* status)
{
    std::string error;
    if (options->input.url.empty()) {
        std::unique_ptr<ScreenSource> screen = OpenScreenSource(options->display, options->rows, &error);
        if (screen == nullptr) {
            fprintf(stderr, "k2v_screen_watch: %s\n", error.c_str());
            *status = ExitUsage;
        }
        const char* display = options->display.empty() ? getenv("DISPLAY") : options->display.c_str();
        sampling->display = display ? display : "";
        sampling->minimumGapUs = MinimumSampleGapUs;
        return screen;
    }
    // FFmpeg's own errors say more of what is wrong; its warnings are noise here.
    av_log_set_level(AV_LOG_ERROR);
    options->input.onStall = OnStall;
    options->input.context = options;
    InputProblem problem;
    std::unique_ptr<InputScreen> input = OpenInputScreen(options->input, &problem);
    if (input == nullptr) {
        Say(options->input.url, problem.what);
        *status = ExitStatusOf(problem.failure);
        return nullptr;
    }
    sampling->input = &input->Input();
    // Said at once, as well as in the log's header: a watch of an input that
    // cannot carry a code would otherwise run its whole length in silence.
    if (!input->Input().cannotCarryCode.empty())
        Say(options->input.url, "cannot carry a code: " + input->Input().cannotCarryCode +
                                    ". Read all the same; the watch ends with status " +
                                    std::to_string(ExitStatusOf(InputCannotCarryCode)));
    if (!input->Live())
        sampling->seconds = 0;  // read to its end
    return input;
}

// What the end of the watch says of an input, and its exit status.
int InputOutcome(const Options& options, const InputScreen& input)
{
    // Told, though the log holds every frame where it was shown: a damaged
    // recording's times were mended.
    if (input.AstrayFrames() > 0) {
        char first[48];
        snprintf(first, sizeof(first), "%.3f s", double(input.FirstAstrayUs()) / 1e6);
        Say(options.input.url, "frames whose own time was out of line with the frames on both sides, put between "
                               "them: " + std::to_string(input.AstrayFrames()) + "; the first's own time " + first);
    }
    const InputProblem problem = input.Problem();
    if (problem.failure == InputFine)
        return ExitFine;
    if (problem.failure == InputCannotCarryCode)
        ;  // said at the start
    else if (problem.failure == InputCorruptFrame)
        Say(options.input.url, "corrupt frames left out of the log: " + std::to_string(input.CorruptFrames()) +
                                   "; the first: " + problem.what);
    else
        Say(options.input.url, problem.what);
    return ExitStatusOf(problem.failure);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    int status = ExitFine;
    if (!ReadOptions(argc, argv, &options, &status))
        return status;
    SamplingOptions sampling;
    sampling.program = "k2v_screen_watch";
    sampling.rows = options.rows;
    sampling.seconds = options.seconds;
    // The log first: a watch that cannot start leaves an empty one, never
    // an earlier watch's.
    sampling.log = options.out.empty() ? stdout : fopen(options.out.c_str(), "w");
    if (!options.snapshots.empty())
        sampling.snapshots = fopen(options.snapshots.c_str(), "wb");
    if (sampling.log == nullptr || (!options.snapshots.empty() && sampling.snapshots == nullptr)) {
        fprintf(stderr, "k2v_screen_watch: cannot write the log\n");
        return ExitUsage;
    }
    const std::unique_ptr<ScreenSource> source = OpenSource(&options, &sampling, &status);
    if (source == nullptr)
        return status;
    sampling.stopRequested = StopRequested;
    sampling.ready = options.ready;

    signal(SIGINT, OnStopSignal);
    signal(SIGTERM, OnStopSignal);
    const SamplingResult result = SampleScreen(source.get(), sampling);
    if (result.readyFailed) {
        fprintf(stderr, "k2v_screen_watch: cannot make %s\n", options.ready.c_str());
        status = ExitLost;
    } else if (!options.input.url.empty()) {
        status = InputOutcome(options, static_cast<const InputScreen&>(*source));
    } else if (result.lost) {
        fprintf(stderr, "k2v_screen_watch: lost the display\n");
        status = ExitLost;
    }
    if (sampling.snapshots != nullptr)
        fclose(sampling.snapshots);
    if (sampling.log != stdout)
        fclose(sampling.log);
    return status;
}
