// k2v_screen_watch on FFmpeg inputs that the ffmpeg command makes here from
// exact frames: a grey picture, then the start code over it for six frames,
// then the picture again, at 30 frames a second. Recordings in the formats
// capture programs write must read as those codes at their frames' times;
// each kind of bad input must end with its message and its exit status, with
// the log written so far complete line by line.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"
#include "cable/screen_log.h"
#include "support/text_file.h"
#include "screen_host_run.h"

namespace {

enum : int { Width = 320, Height = 240, FramesEach = 6 };
enum : int64_t { FrameUs = 33333, CodeAfterUs = FramesEach * 1000000 / 30 };
const char FrameRate[] = "30";
const int64_t StartUs = 1798142400250000;  // 2026-12-24T20:00:00.25Z
const char CreationTime[] = "creation_time=2026-12-24T20:00:00.250000Z";

std::string Dir()
{
    static const std::string dir = [] {
        char path[] = "/tmp/k2v-watch-input-XXXXXX";
        return std::string(mkdtemp(path) ? path : "/tmp");
    }();
    return dir;
}

// The inputs made go with the test program.
class RemoveDir : public testing::Environment {
    void TearDown() override { EXPECT_EQ(system(("rm -rf '" + Dir() + "'").c_str()), 0); }
};
testing::Environment* const Removal = testing::AddGlobalTestEnvironment(new RemoveDir);

std::string ReadText(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, &text);
    return text;
}

// The frames as raw RGB, once: picture, start code, picture.
const std::string& RawFrames()
{
    static const std::string path = [] {
        const Rgb red = {255, 0, 0}, green = {0, 255, 0}, yellow = {255, 255, 0}, grey = {128, 128, 128};
        const Rgb code[EquipmentCodeRows] = {red, red, green, green, yellow, yellow, yellow, yellow, green, green};
        std::vector<Rgb> picture(size_t(Width) * Height, grey), coded = picture;
        for (uint32_t y = 0; y < EquipmentCodeRows; ++y)
            for (int x = 0; x < Width; ++x)
                coded[y * Width + x] = code[y];
        const std::string file = Dir() + "/frames.rgb";
        FILE* out = fopen(file.c_str(), "wb");
        for (const std::vector<Rgb>* frame : {&picture, &coded, &picture})
            for (int i = 0; i < FramesEach; ++i)
                fwrite(frame->data(), sizeof(Rgb), frame->size(), out);
        fclose(out);
        return file;
    }();
    return path;
}

// ffmpeg reading the raw frames (or `input`, when given), then `args`.
bool Ffmpeg(const std::vector<std::string>& args, std::vector<std::string> input = {})
{
    if (input.empty())
        input = {"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(Width) + "x" + std::to_string(Height),
                 "-r", FrameRate, "-i", RawFrames()};
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y"};
    command.insert(command.end(), input.begin(), input.end());
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(command, Dir() + "/ffmpeg.out", Dir() + "/ffmpeg.err") == 0;
}

struct Watched {
    int status = -1;
    std::string log, errors;
};

Watched Watch(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {K2V_SCREEN_WATCH_BIN, "--out", Dir() + "/watch.log"};
    command.insert(command.end(), args.begin(), args.end());
    Watched watched;
    watched.status = RunProgram(command, Dir() + "/watch.out", Dir() + "/watch.err");
    watched.log = ReadText(Dir() + "/watch.log");
    watched.errors = ReadText(Dir() + "/watch.err");
    return watched;
}

ScreenLog ReadLog(const std::string& text)
{
    ScreenLog log;
    std::string error;
    EXPECT_TRUE(AddScreenLogText(&log, text, &error)) << error << "\n" << text;
    EXPECT_TRUE(log.unfinished.empty()) << "the log ends inside a line: " << text;
    return log;
}

struct Recording {
    const char* name;
    const char* file;
    std::vector<std::string> encoding;
    const char* pixelFormat;  // as the log's header names the frames'
    bool createdTime;         // the start from its creation_time; otherwise from --start
    int height = Height;      // of its frames
};

// The codes and their times within a millisecond (what containers keep of
// a time): the picture at the start, the code six frames in, the picture
// six frames later.
TEST(WatchInput, ReadsEachRecordingsCodesAtItsFramesTimes)
{
    const Recording recordings[] = {
        {"MJPEG 4:2:2, as USB capture devices deliver", "mjpeg.mkv",
         {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj422p"}, "yuvj422p", true},
        {"H.264 4:2:0, as capture programs record", "h264.mkv",
         {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"}, "yuv420p", true},
        {"H.264 4:2:0 in MP4", "h264.mp4", {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"},
         "yuv420p", false},
        {"H.264 10-bit", "h264-10bit.mkv", {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p10le"},
         "yuv420p10le", false},
        {"raw YUYV 4:2:2", "yuyv.avi", {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"}, "yuyv422", false},
        // Each channel 16 + v * 219 / 255, as a card set to limited range sends it.
        {"limited-range RGB", "limited-rgb.nut",
         {"-vf", "lutrgb=r=16+val*219/255:g=16+val*219/255:b=16+val*219/255", "-c:v", "rawvideo", "-pix_fmt",
          "rgb24"},
         "rgb24", false},
        {"frames no taller than the band", "band-high.mkv",
         {"-vf", "crop=" + std::to_string(Width) + ":" + std::to_string(CableBandRows) + ":0:0", "-c:v", "mjpeg",
          "-q:v", "3", "-pix_fmt", "yuvj422p"},
         "yuvj422p", true, int(CableBandRows)},
    };
    for (const Recording& recording : recordings) {
        SCOPED_TRACE(recording.name);
        const std::string file = Dir() + "/" + recording.file;
        std::vector<std::string> encoding = recording.encoding;
        if (recording.createdTime)
            encoding.insert(encoding.end(), {"-metadata", CreationTime});
        encoding.push_back(file);
        ASSERT_TRUE(Ffmpeg(encoding)) << ReadText(Dir() + "/ffmpeg.err");
        std::vector<std::string> args = {"--input", file};
        if (!recording.createdTime)
            args.insert(args.end(), {"--start", std::to_string(StartUs)});
        const Watched watched = Watch(args);
        EXPECT_EQ(watched.status, 0) << watched.errors;
        const ScreenLog log = ReadLog(watched.log);
        EXPECT_EQ(log.input.url, file);
        EXPECT_EQ(log.input.pixelFormat, recording.pixelFormat);
        EXPECT_EQ(log.input.width, uint32_t(Width));
        EXPECT_EQ(log.input.height, uint32_t(recording.height));
        EXPECT_EQ(log.input.frameRate, FrameRate);
        EXPECT_EQ(log.input.frameUs, FrameUs);
        EXPECT_TRUE(log.summarised) << "a recording read to its end ends its log with the summary";
        // Lossy formats may change the picture's hash from frame to frame;
        // the codes are what the equipment reads.
        std::vector<const ScreenLine*> changes;
        for (const ScreenLine& line : log.lines)
            if (changes.empty() || !SameDecoded(line.decoded, changes.back()->decoded))
                changes.push_back(&line);
        ASSERT_EQ(changes.size(), 3u) << watched.log;
        const SeenCode codes[] = {SeenNothing, SeenStartCode, SeenNothing};
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i]->decoded.code, codes[i]) << watched.log;
            EXPECT_NEAR(double(changes[i]->atUs), double(StartUs + int64_t(i) * CodeAfterUs), 1000.0) << watched.log;
        }
    }
}

// The watcher's line about `input` says `what`.
bool Says(const std::string& errors, const std::string& input, const std::string& what)
{
    const size_t line = errors.find("k2v_screen_watch: " + input + ": ");
    return line != std::string::npos && errors.find(what, line) < errors.find('\n', line);
}

bool EveryLineEnded(const std::string& text)
{
    return text.empty() || text.back() == '\n';
}

// A live input from a pipe: ffmpeg writes the frames into a FIFO and its
// writer then keeps the FIFO open, writing nothing (`holdSeconds`), or
// closes it. The writer's pid, to stop it by.
pid_t StartFifoWriter(const std::string& fifo, int holdSeconds)
{
    const std::string pidFile = Dir() + "/writer.pid";
    mkfifo(fifo.c_str(), 0600);
    const std::string command = "sh -c 'exec 3>" + fifo + "; ffmpeg -v error -f rawvideo -pix_fmt rgb24 -s " +
                                std::to_string(Width) + "x" + std::to_string(Height) + " -r " + FrameRate + " -i " +
                                RawFrames() + " -c:v rawvideo -f nut - >&3; exec sleep " +
                                std::to_string(holdSeconds) + "' </dev/null >/dev/null 2>&1 & echo $! >" + pidFile;
    if (system(command.c_str()) != 0)
        return -1;
    return pid_t(atol(ReadText(pidFile).c_str()));
}

struct BadInput {
    const char* name;
    const char* file;                       // in the test's folder, or a path of its own
    void (*make)(const std::string& path);  // or null: nothing is made
    std::vector<std::string> args;          // after --input FILE
    int status;
    const char* says;  // on the line "k2v_screen_watch: FILE: ..."
    bool logsFrames;   // the frames before the fault are in the log
};

void WriteText(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "w");
    fputs("a screen log is not a recording\n", file);
    fclose(file);
}

void MakeMjpeg(const std::string& path)
{
    ASSERT_TRUE(Ffmpeg({"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj422p", "-metadata", CreationTime, path}));
}

// The recording's first half, as a copy broken off.
void MakeTruncated(const std::string& path)
{
    MakeMjpeg(path + ".whole.mkv");
    const std::string whole = ReadText(path + ".whole.mkv");
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(whole.data(), 1, whole.size() / 2, file);
    fclose(file);
}

void MakeAudioOnly(const std::string& path)
{
    ASSERT_TRUE(Ffmpeg({"-metadata", CreationTime, path}, {"-f", "lavfi", "-i", "sine=duration=1"}));
}

// The ninth frame's JPEG data overwritten, its length kept.
void MakeCorrupt(const std::string& path)
{
    MakeMjpeg(path + ".good.mkv");
    std::string bytes = ReadText(path + ".good.mkv");
    size_t at = 0;
    for (int frame = 0; frame < 9; ++frame)
        at = bytes.find("\xff\xd8\xff", frame == 0 ? 0 : at + 1);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 400, 400, 'Z');
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

void MakeSmall(const std::string& path)
{
    ASSERT_TRUE(Ffmpeg({"-c:v", "mjpeg", "-metadata", CreationTime, path},
                       {"-f", "lavfi", "-i", "color=size=320x16:duration=0.5"}));
}

void MakeUndated(const std::string& path)
{
    ASSERT_TRUE(Ffmpeg({"-c:v", "mjpeg", path}));
}

TEST(WatchInput, EachBadInputIsNamedWithItsOwnStatusAndTheLogSoFarComplete)
{
    const BadInput inputs[] = {
        {"a missing file", "missing.mkv", nullptr, {}, 3, "cannot be opened: No such file or directory", false},
        {"a missing capture device", "/dev/video-k2v-none", nullptr, {"--input-format", "v4l2"}, 3,
         "cannot be opened: No such file or directory", false},
        {"a file that is no recording", "text.mkv", WriteText, {}, 5, "cannot be opened: Invalid data", false},
        {"a truncated recording", "truncated.mkv", MakeTruncated, {}, 10, "breaks off at ", true},
        {"no video stream", "audio.mkv", MakeAudioOnly, {}, 6, "holds no video stream", false},
        {"a corrupt frame", "corrupt.mkv", MakeCorrupt, {}, 9,
         "corrupt frames left out of the log: 1; the first: the frame at 0.267 s cannot be decoded", true},
        {"frames smaller than the band", "small.mkv", MakeSmall, {}, 8,
         "its frames of 320x16 are smaller than the band of 32 rows", false},
        {"a recording with no start", "undated.mkv", MakeUndated, {}, 7, "names no creation_time", false},
        {"an input format FFmpeg does not have", "mjpeg.mkv", MakeMjpeg, {"--input-format", "cable"}, 2,
         "FFmpeg has no input format cable", false},
        {"an option the input does not take", "mjpeg.mkv", MakeMjpeg, {"--input-option", "video_size=1920x1080"}, 2,
         "the input takes no option video_size", false},
    };
    for (const BadInput& input : inputs) {
        SCOPED_TRACE(input.name);
        const std::string path = input.file[0] == '/' ? input.file : Dir() + "/" + input.file;
        if (input.make != nullptr)
            input.make(path);
        std::vector<std::string> args = {"--input", path};
        args.insert(args.end(), input.args.begin(), input.args.end());
        const Watched watched = Watch(args);
        EXPECT_EQ(watched.status, input.status) << watched.errors;
        EXPECT_TRUE(Says(watched.errors, path, input.says)) << watched.errors;
        EXPECT_TRUE(EveryLineEnded(watched.log)) << watched.log;
        const ScreenLog log = ReadLog(watched.log);
        if (input.logsFrames) {
            ASSERT_FALSE(log.lines.empty()) << watched.log;
            EXPECT_EQ(log.lines[0].atUs, StartUs);
        } else {
            EXPECT_TRUE(log.lines.empty()) << watched.log;
        }
    }
}

// A live input that stops delivering frames is named as stalled, on its
// own, while its writer still holds the pipe open; one whose writer closes
// it has ended. Both logs hold every frame that came, and no summary: the
// watch did not end as asked.
TEST(WatchInput, ALiveInputThatStopsOrEndsIsNamed)
{
    const struct {
        const char* name;
        int holdSeconds;
        int status;
        const char* says;
    } cases[] = {
        {"stalled", 60, 11, "stopped delivering frames"},
        {"ended", 0, 1, "ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fifo = Dir() + "/live-" + c.name;
        const pid_t writer = StartFifoWriter(fifo, c.holdSeconds);
        ASSERT_GT(writer, 0);
        // Few bytes looked at before the first frame, as for a live source.
        const Watched watched = Watch({"--input", fifo, "--input-option", "probesize=32", "--input-option",
                                       "analyzeduration=0"});
        const bool writerHolding = kill(writer, 0) == 0;
        kill(writer, SIGTERM);
        EXPECT_EQ(watched.status, c.status) << watched.errors;
        EXPECT_TRUE(Says(watched.errors, fifo, c.says)) << watched.errors;
        if (c.holdSeconds > 0) {
            EXPECT_TRUE(writerHolding) << "the watch ended only when the writer let go of the pipe";
        }
        EXPECT_TRUE(EveryLineEnded(watched.log)) << watched.log;
        const ScreenLog log = ReadLog(watched.log);
        EXPECT_FALSE(log.summarised);
        std::vector<SeenCode> codes;
        for (const ScreenLine& line : log.lines)
            if (codes.empty() || codes.back() != line.decoded.code)
                codes.push_back(line.decoded.code);
        EXPECT_EQ(codes, (std::vector<SeenCode>{SeenNothing, SeenStartCode, SeenNothing})) << watched.log;
        unlink(fifo.c_str());
    }
}

}  // namespace
