// The cable's path tested live: while the screen tests' host makes its calls
// (surface calls, and in a run of their own interlace calls), the X screen
// is read at once by the screen watcher, by the same watcher through
// FFmpeg's X input (the path a capture device's frames take: opening an
// input, decoding, converting the band, timing each frame), and by the
// ffmpeg command recording it in the formats capture programs write.
// Every call's code must be the same in each log as in the X watcher's (in
// the recording scaled to 1920 x 1080, the same code named with its factor),
// on the screen at times that agree within the FFmpeg input's gap between
// the frames around them: one frame, or more where the input grabbed one
// late.
// The host is traced (traced_host.h), and `k2vhost report` on its trace
// gives the same verdicts from each log as from the X watcher's.
// Runs inside a Wine session (script/with-wine); see screen_host_run.h. The
// run's logs stay when the test fails (kept_runs.h).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <regex>
#include <sstream>

#include <string>
#include <vector>

#include "support/text_file.h"
#include "model/host_exports.h"
#include "model/result_names.h"
#include "kept_runs.h"
#include "screen_host_run.h"
#include "traced_host.h"

namespace {

const char FrameRate[] = "60";

struct Call {
    const char* name;
    SeenCode code;
};

// A run of the host: surface calls on the exclusive primary (which reaches
// the screen under either Wine without 3D), or interlace calls in the popup.
struct HostRun {
    const char* target;
    std::vector<Call> calls;
};
const HostRun Runs[] = {
    {"fullscreen", {{"K2V_DDPostStart", SeenStartCode}, {"K2V_DDPrePause", SeenStopCode},
                    {"K2V_DDPostDisplay", SeenStartCode}}},
    {"window", {{"K2V_DDInterlaceStart", SeenInterlaceCode}, {"K2V_DDInterlaceStop", SeenStopCode}}},
};

struct Recording {
    const char* name;
    const char* file;
    std::vector<std::string> encoding;
    uint32_t scaledToRows;  // the picture's height in the recording; 0: the screen's
};

// Each, as one more output of the one ffmpeg process; every frame kept
// with the time it was grabbed. The last is the picture as a graphics card
// shows the mode on a 1920 x 1080 panel, scaled with a bicubic filter, and
// then cut to its top 64 rows: the band is all that is read, and encoding
// whole 1080p frames as well nearly doubled the recorder's work (4.3 to 7.9
// s of CPU for 240 frames), which would slow the grabs every output shares.
const Recording Recordings[] = {
    {"MJPEG 4:2:2", "mjpeg.mkv", {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj422p"}, 0},
    {"H.264 4:2:0", "h264.mkv", {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"}, 0},
    {"raw YUYV", "yuyv.nut", {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"}, 0},
    {"limited-range RGB", "limited-rgb.nut",
     {"-vf", "lutrgb=r=16+val*219/255:g=16+val*219/255:b=16+val*219/255", "-c:v", "rawvideo", "-pix_fmt", "rgb24"},
     0},
    {"MJPEG at 1920x1080", "mjpeg-1080.mkv",
     {"-vf", "scale=1920:1080:flags=bicubic,crop=1920:64:0:0", "-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj422p"},
     1080},
};

std::string ReadText(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, &text);
    return text;
}

// The virtual display's size, as script/with-wine makes it.
std::string ScreenSize()
{
    const std::string size = EnvOr("K2V_SCREEN_SIZE", "800x600x24");
    return size.substr(0, size.rfind('x'));
}

uint32_t ScreenRows()
{
    const std::string size = ScreenSize();
    return uint32_t(strtoul(size.c_str() + size.find('x') + 1, nullptr, 10));
}

// ffmpeg's progress, written every tenth of a second: how far its outputs
// have got, which a loaded machine may leave well behind the screen.
const char ProgressFile[] = "recorder.progress";

std::vector<std::string> RecorderArgs(const std::string& dir)
{
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-progress", dir + "/" + ProgressFile,
                                     "-stats_period", "0.1", "-f", "x11grab", "-framerate", FrameRate,
                                     "-video_size", ScreenSize(), "-i", EnvOr("DISPLAY")};
    for (const Recording& recording : Recordings) {
        args.insert(args.end(), {"-map", "0", "-fps_mode", "passthrough"});
        args.insert(args.end(), recording.encoding.begin(), recording.encoding.end());
        args.push_back(dir + "/" + recording.file);
    }
    return args;
}

// The recording's first frame on the realtime clock: FFmpeg's X input
// stamps its frames so, and ffmpeg counts the outputs' times from its
// input's start, which it prints as "start: SECONDS.MICROSECONDS".
bool RecordingStart(const std::string& recorderErrors, int64_t* startUs)
{
    const size_t at = recorderErrors.find("start: ");
    long long seconds = 0, micros = 0;
    if (at == std::string::npos || sscanf(recorderErrors.c_str() + at, "start: %lld.%6lld", &seconds, &micros) != 2)
        return false;
    *startUs = seconds * 1000000 + micros;
    return true;
}

// The last value of `key` in ffmpeg's progress, or -1.
long long LastProgressValue(const std::string& progress, const std::string& key)
{
    long long value = -1;
    for (size_t at = progress.find("\n" + key + "="); at != std::string::npos;
         at = progress.find("\n" + key + "=", at + 1))
        if (sscanf(progress.c_str() + at + key.size() + 2, "%lld", &value) != 1)
            value = -1;
    return value;
}

// How far the recorder has recorded, on the realtime clock: its start and
// its outputs' time so far; 0 before its first frame.
int64_t RecordedUntilUs(const std::string& dir)
{
    int64_t startUs = 0;
    const std::string progress = "\n" + ReadText(dir + "/" + ProgressFile);
    if (!RecordingStart(ReadText(dir + "/recorder.err"), &startUs) || LastProgressValue(progress, "frame") < 1)
        return 0;
    return startUs + std::max(LastProgressValue(progress, "out_time_us"), 0LL) + 1;
}

ScreenLog ReadLog(const std::string& path)
{
    ScreenLog log;
    std::string error;
    EXPECT_TRUE(ReadScreenLogFile(path, &log, &error)) << error;
    return log;
}

// What a log says of one call: the code that stayed longest, when it came
// and when the band next showed something else.
struct CallSeen {
    Decoded seen;
    int64_t appearedUs = 0, goneUs = 0;
};

CallSeen SeenDuring(const ScreenLog& log, const HostCall& call)
{
    // The band settles well within a frame's time of a tenth of a second.
    const ScreenCall judged = JudgeScreen(log, call.start, call.end + 100000);
    CallSeen seen;
    seen.seen = judged.seen;
    if (judged.seen.code == SeenNothing)
        return seen;
    seen.appearedUs = log.lines[judged.codeLine].atUs;
    const size_t next = EndOfRun(log, judged.codeLine);
    seen.goneUs = next < log.lines.size() ? log.lines[next].atUs : 0;
    return seen;
}

// A recording's frames on the watchers' clock, as the watcher places them:
// the first at the recording's start. ffprobe lists the packets' times
// without decoding; they come in decoding order.
std::vector<int64_t> RecordedFrameTimes(const std::string& file, int64_t startUs)
{
    const std::string out = file + ".frames";
    std::vector<int64_t> times;
    if (RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of",
                    "csv=p=0", file},
                   out, out + ".err") != 0)
        return times;
    std::istringstream lines(ReadText(out));
    for (double seconds = 0; lines >> seconds;)
        times.push_back(int64_t(seconds * 1e6 + 0.5));
    std::sort(times.begin(), times.end());
    const int64_t firstUs = times.empty() ? 0 : times.front();
    for (int64_t& time : times)
        time = startUs + (time - firstUs);
    return times;
}

// How late a frame can show what the screen showed at atUs: the longest gap
// between the frames within a tenth of a second of it.
double FrameGapAroundUs(const std::vector<int64_t>& frames, int64_t atUs)
{
    int64_t longestUs = 0;
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i] > atUs - 100000 && frames[i - 1] < atUs + 100000)
            longestUs = std::max(longestUs, frames[i] - frames[i - 1]);
    return double(longestUs);
}

// The time of a change in another log against the X watcher's: a frame
// carries the time it was grabbed, so it shows a change up to one gap
// between frames after it came (a busy recorder grabs a frame late now and
// then), and the X watcher sees it within its own gap between samples.
// Neither time is the very moment the pixels were read: FFmpeg's X input
// stamps a frame before it asks for the pixels, the X watcher a sample at
// the middle of its read, and a busy X server answers either late. Under a
// loaded machine that put the times up to 3.2 ms further apart; half a
// frame is allowed for it.
void ExpectSameTime(int64_t inputUs, int64_t xUs, double frameGapUs, double xGapUs, double readsUs,
                    const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_GE(double(inputUs), double(xUs) - xGapUs - readsUs);
    EXPECT_LE(double(inputUs), double(xUs) + frameGapUs + xGapUs + readsUs);
}

// The code the X watcher saw, the same in another log. A picture scaled on
// its way shows the same code at another height: SameDecoded takes it for
// the same code, and the log names it with the factor the picture was
// scaled by down the screen, the one that decides its lines' heights
// (across, the lines are solid and show no factor). 800 x 600 on 1920 x 1080
// is 2.4 across and 1.8 down, read as 1.8.
void ExpectSameCode(const Decoded& input, const Decoded& x, double factor)
{
    EXPECT_TRUE(SameDecoded(input, x)) << DecodedText(input) << " where the X watcher saw " << DecodedText(x);
    EXPECT_EQ(x.scalePercent, 0u) << "the X watcher reads the screen before any scaler: " << DecodedText(x);
    EXPECT_NEAR(input.scalePercent / 100.0, factor, 0.03) << DecodedText(input) << ", scaled " << factor << "x";
}

// Each call's code as the X watcher saw it, at the same times. A live
// input's gaps are those its log's summary names; a recording's are read
// from its frames, around each change. `factor`: the picture's scale down
// the screen on its way to the log, 0 when it was not scaled.
void ExpectSameCalls(const std::vector<Call>& calls, const ScreenHostRun& run, const ScreenLog& read,
                     const std::vector<int64_t>& recordedFrames, const char* what, double factor = 0)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(run.calls.size(), calls.size());
    ASSERT_GT(read.input.frameUs, 0) << "the log names no time resolution";
    ASSERT_TRUE(read.summarised) << "the log ends without its summary";
    const double xGapUs = run.screen.summary.worstGapMs * 1000;
    const double liveGapUs = std::max(double(read.input.frameUs), read.summary.worstGapMs * 1000);
    for (size_t i = 0; i < run.calls.size(); ++i) {
        SCOPED_TRACE(calls[i].name);
        const CallSeen x = SeenDuring(run.screen, run.calls[i]), input = SeenDuring(read, run.calls[i]);
        EXPECT_EQ(x.seen.code, calls[i].code) << DecodedText(x.seen);
        ExpectSameCode(input.seen, x.seen, factor);
        const bool live = recordedFrames.empty();
        const double appearedGapUs = live ? liveGapUs : FrameGapAroundUs(recordedFrames, x.appearedUs);
        const double goneGapUs = live ? liveGapUs : FrameGapAroundUs(recordedFrames, x.goneUs);
        const double readsUs = double(read.input.frameUs) / 2;
        ExpectSameTime(input.appearedUs, x.appearedUs, appearedGapUs, xGapUs, readsUs, "appeared");
        ExpectSameTime(input.goneUs, x.goneUs, goneGapUs, xGapUs, readsUs, "gone");
        printf("%-18s %-21s %-25s appeared %+5.1f ms (frames %4.1f ms apart), gone %+5.1f ms (%4.1f) from the X "
               "watcher's (its samples %.1f ms apart)\n",
               what, calls[i].name, DecodedText(input.seen).c_str(), double(input.appearedUs - x.appearedUs) / 1000,
               appearedGapUs / 1000, double(input.goneUs - x.goneUs) / 1000, goneGapUs / 1000, xGapUs / 1000);
    }
}

// A report's rows as a verdict on the calls: the times, which each log
// knows to its own resolution, and the factor a scaled code was read with
// left out.
std::vector<std::string> VerdictsOf(const HostReport& report)
{
    std::vector<std::string> verdicts;
    for (const RunRow& row : report.rows) {
        const std::string verdict =
            std::regex_replace(Verdict(row.problems), std::regex(" scaled [0-9.]+x| [0-9]+ ms"), "");
        verdicts.push_back(std::string(HostExports[row.exportId].name) + " " + std::to_string(row.slot) + " " +
                           ResultName(row.result) + " " + SeenCodeName(row.seen.code) +
                           (row.restored ? " restored " : " not restored ") + verdict);
    }
    return verdicts;
}

// The report on the traced host from another log, beside the one from the X
// watcher's: the same verdict on every call.
void ExpectSameReport(const std::string& trace, const std::string& log, const HostReport& fromX, const char* what)
{
    SCOPED_TRACE(what);
    const HostReport report = ReportOnTrace(trace, log, {"--picture", log + ".report.png"}, log + ".report.txt");
    EXPECT_EQ(report.exit, fromX.exit) << report.text;
    EXPECT_EQ(VerdictsOf(report), VerdictsOf(fromX)) << report.text << "\nwhere from the X watcher's log:\n"
                                                      << fromX.text;
    printf("%s: k2vhost report on the trace and this log\n%s", what, report.text.c_str());
}

// A capture kept on another machine's clock, as the recording read with
// its start put a known time later: `--clock-offset auto` finds that time
// to within a frame and the delay of the quickest code, which a log of
// frames cannot tell from the offset, and the verdicts are those of the
// recording read on the trace's clock.
void ExpectOffsetFound(const std::string& trace, const std::string& file, int64_t startUs, const HostReport& fromX,
                       const ScreenHostRun& run, const std::vector<int64_t>& frames, double quickestUs)
{
    const int64_t shiftUs = 3217000;
    const std::string log = file + ".shifted.log";
    ASSERT_EQ(RunProgram({EnvOr("K2V_SCREEN_WATCH"), "--input", file, "--start", std::to_string(startUs + shiftUs),
                          "--out", log},
                         "/dev/null", log + ".err"),
              0)
        << ReadText(log + ".err");
    const HostReport report = ReportOnTrace(trace, log, {"--clock-offset", "auto", "--picture", log + ".report.png"},
                                            log + ".report.txt");
    printf("the recording %.3f s late: k2vhost report --clock-offset auto\n%s", shiftUs / 1e6, report.text.c_str());
    std::smatch found;
    ASSERT_TRUE(std::regex_search(report.text, found, std::regex("clock offset ([-+][0-9.]+) ms found"))) << report.text;
    // The offset is known to within the frames that showed the codes: a frame
    // apart, or more where a loaded recorder grabbed them late.
    double frameUs = double(ReadLog(log).input.frameUs);
    for (const HostCall& call : run.calls) {
        const CallSeen seen = SeenDuring(run.screen, call);
        if (seen.seen.code != SeenNothing)
            frameUs = std::max(frameUs, FrameGapAroundUs(frames, seen.appearedUs));
    }
    EXPECT_NEAR(atof(found[1].str().c_str()) * 1000, double(shiftUs), frameUs + quickestUs) << report.text;
    EXPECT_EQ(report.exit, fromX.exit) << report.text;
    EXPECT_EQ(VerdictsOf(report), VerdictsOf(fromX)) << report.text;
}

// The X watcher's quickest code after its call.
double QuickestDelayUs(const ScreenHostRun& run)
{
    double quickestUs = 1e9;
    for (const HostCall& call : run.calls) {
        const CallSeen seen = SeenDuring(run.screen, call);
        if (seen.seen.code != SeenNothing && seen.appearedUs >= call.start)
            quickestUs = std::min(quickestUs, double(seen.appearedUs - call.start));
    }
    return quickestUs;
}

class CableInput : public testing::TestWithParam<HostRun> {};

TEST_P(CableInput, FfmpegsXInputAndRecordingsOfItReadEachCallsCodeAsTheScreenShowedIt)
{
    const HostRun& host = GetParam();
    const std::string dir = NewRunFolder(), hostPath = PlaceTracedHost(dir), trace = TraceOfTracedHost(dir);
    ASSERT_FALSE(hostPath.empty()) << "the traced host could not be put in " << dir;
    const std::vector<std::string> live = {
        EnvOr("K2V_SCREEN_WATCH"), "--input-format", "x11grab",   "--input",        EnvOr("DISPLAY"),
        "--input-option",          "framerate=60",  "--input-option", "video_size=" + ScreenSize(),
        "--out",                   dir + "/input.log"};
    const std::vector<Companion> companions = {
        {live, dir + "/input.log", dir + "/input.err"},
        {RecorderArgs(dir), dir + "/" + Recordings[0].file, dir + "/recorder.err",
         [dir] { return RecordedUntilUs(dir); }},
    };
    std::vector<std::string> calls;
    for (const Call& call : host.calls)
        calls.push_back(call.name);
    bool ready = false;
    const ScreenHostRun run = RunScreenHostBeside(dir, hostPath, host.target, calls, companions, &ready);
    ASSERT_TRUE(ready) << ReadText(dir + "/input.err") << ReadText(dir + "/recorder.err");
    ASSERT_EQ(run.companionsLate, "") << "had not recorded past the last call 30 s after it: "
                                      << ReadText(dir + "/recorder.err");
    ASSERT_EQ(run.hostExit, 0) << run.hostOut << run.wineLog;
    ASSERT_TRUE(run.screen.summarised) << "the X watcher's log ends without its summary";

    const ScreenLog input = ReadLog(dir + "/input.log");
    EXPECT_EQ(input.input.format, "x11grab");
    EXPECT_EQ(input.input.frameRate, FrameRate);
    EXPECT_TRUE(input.summarised) << ReadText(dir + "/input.err");
    ExpectSameCalls(host.calls, run, input, {}, "x11grab");
    const HostReport fromX = ReportOnTrace(trace, dir + "/screen.log", {"--picture", dir + "/screen.report.png"},
                                          dir + "/screen.report.txt");
    ASSERT_FALSE(fromX.rows.empty()) << fromX.text;
    printf("the X watcher: k2vhost report on the trace and its log\n%s", fromX.text.c_str());
    ExpectSameReport(trace, dir + "/input.log", fromX, "x11grab");

    int64_t startUs = 0;
    const std::string recorderErrors = ReadText(dir + "/recorder.err");
    ASSERT_TRUE(RecordingStart(recorderErrors, &startUs)) << recorderErrors;
    for (const Recording& recording : Recordings) {
        const std::string file = dir + "/" + recording.file, log = dir + "/" + recording.file + ".log";
        const int status = RunProgram({EnvOr("K2V_SCREEN_WATCH"), "--input", file, "--start", std::to_string(startUs),
                                       "--out", log},
                                      "/dev/null", log + ".err");
        EXPECT_EQ(status, 0) << recording.name << ": " << ReadText(log + ".err");
        const std::vector<int64_t> frames = RecordedFrameTimes(file, startUs);
        ASSERT_FALSE(frames.empty()) << recording.name << ": ffprobe lists no frames: " << ReadText(file + ".frames.err");
        const double factor = recording.scaledToRows ? double(recording.scaledToRows) / ScreenRows() : 0;
        ExpectSameCalls(host.calls, run, ReadLog(log), frames, recording.name, factor);
        ExpectSameReport(trace, log, fromX, recording.name);
        if (&recording == &Recordings[0])
            ExpectOffsetFound(trace, file, startUs, fromX, run, frames, QuickestDelayUs(run));
        unlink(file.c_str());  // the raw ones are hundreds of megabytes; their logs tell what was read
    }
}

void PrintTo(const HostRun& run, std::ostream* out)
{
    *out << run.target;
}

INSTANTIATE_TEST_SUITE_P(Runs, CableInput, testing::ValuesIn(Runs),
                         [](const testing::TestParamInfo<HostRun>& info) { return std::string(info.param.target); });

}  // namespace
