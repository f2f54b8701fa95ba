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

#include <iterator>
#include <ostream>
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
        EXPECT_TRUE(log.input.cannotCarryCode.empty()) << log.input.cannotCarryCode;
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

// The code's changes in a log, each with its frame counted from the first
// line; and no line's time before the one before it.
struct Change {
    SeenCode code;
    int64_t frame;
    bool operator==(const Change& other) const { return code == other.code && frame == other.frame; }
};

std::vector<Change> Changes(const ScreenLog& log)
{
    std::vector<Change> changes;
    for (size_t i = 0; i < log.lines.size(); ++i) {
        const ScreenLine& line = log.lines[i];
        if (i > 0) {
            EXPECT_GE(line.atUs, log.lines[i - 1].atUs) << "a time goes back at line " << i;
        }
        if (changes.empty() || changes.back().code != line.decoded.code)
            changes.push_back({line.decoded.code, (line.atUs - log.lines.front().atUs + FrameUs / 2) / FrameUs});
    }
    return changes;
}

void PrintTo(const Change& change, std::ostream* out)
{
    *out << SeenCodeName(change.code) << "@" << change.frame;
}

// ffmpeg's arguments for an MPEG-TS recording of the frames, H.264 4:2:0 as
// capture programs record, with `more` (a filter, an offset) before them.
std::vector<std::string> Ts(std::vector<std::string> more = {})
{
    more.insert(more.end(), {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-f", "mpegts"});
    return more;
}

// The frames twice as wide, in 640x480: what the cable carries after a host
// took a mode of that size on a card that does not scale. The code's rows
// stay where they were, across the whole width.
const char ModeChange[] = "scale=640:240:flags=neighbor,pad=640:480:0:0:gray";
// The frames' 18 frames at 30 fps and one more: the second recording's
// first frame one frame after the first's last, its clock unbroken.
const char AfterTheFirst[] = "0.6666667";
// Just short of where MPEG-TS's 33-bit clock of 90 kHz wraps, 2^33 / 90000 s.
const char BeforeTheWrap[] = "95443.5";
// The tenth frame's time 5 s late in its container, as a damaged block's
// is read: the frames on both sides of it go on as before.
const char DamagedTime[] = "setts=pts=if(eq(N\\,9)\\,PTS+5000\\,PTS)";

// Recordings whose times restart, wrap or whose frames change size part way:
// the log's times only grow, it says where its input broke, and the codes
// on both sides read at their frames. A frame whose own time is damaged
// breaks nothing.
TEST(WatchInput, ALogsTimesOnlyGrowAndANewSizeIsANewStretch)
{
    const Change codes[] = {{SeenNothing, 0}, {SeenStartCode, 6}, {SeenNothing, 12}};
    const Change twice[] = {{SeenNothing, 0}, {SeenStartCode, 6}, {SeenNothing, 12}, {SeenStartCode, 24},
                            {SeenNothing, 30}};
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> parts;  // ffmpeg's arguments for each recording
        bool byConcatProtocol;  // joined by FFmpeg's concat: protocol, else end to end in one file
        std::vector<Change> changes;
        bool clockBreak;   // a break in the input's clock, back, where the second begins
        uint32_t newWidth;  // the frames' new width there, or 0
        const char* astrayAt = nullptr;  // what the console says of the frames put between their neighbours
    } cases[] = {
        {"two MPEG-TS recordings end to end", {Ts(), Ts()}, false, {std::begin(twice), std::end(twice)}, true, 0},
        {"the same by the concat: protocol", {Ts(), Ts()}, true, {std::begin(twice), std::end(twice)}, true, 0},
        {"a 33-bit MPEG-TS clock that wraps", {Ts({"-output_ts_offset", BeforeTheWrap})}, false,
         {std::begin(codes), std::end(codes)}, false, 0},
        {"a mode change to 640x480", {Ts(), Ts({"-vf", ModeChange, "-output_ts_offset", AfterTheFirst})}, false,
         {std::begin(twice), std::end(twice)}, false, 640},
        {"a mode change and a restarted clock", {Ts(), Ts({"-vf", ModeChange})}, false,
         {std::begin(twice), std::end(twice)}, true, 640},
        {"a frame's time damaged, 5 s late",
         {{"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj422p", "-bsf:v", DamagedTime, "-f", "matroska"}}, false,
         {std::begin(codes), std::end(codes)}, false, 0, "put between them: 1; the first's own time 5.300 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string joined = Dir() + "/joined";
        std::string concat = "concat:", whole;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const std::string part = Dir() + "/part" + std::to_string(i);
            std::vector<std::string> args = c.parts[i];
            args.push_back(part);
            ASSERT_TRUE(Ffmpeg(args)) << ReadText(Dir() + "/ffmpeg.err");
            concat += (i > 0 ? "|" : "") + part;
            whole += ReadText(part);
        }
        FILE* file = fopen(joined.c_str(), "wb");
        fwrite(whole.data(), 1, whole.size(), file);
        fclose(file);
        const std::string input = c.byConcatProtocol ? concat : joined;
        const std::string snapshots = Dir() + "/joined.rgb";
        const Watched watched =
            Watch({"--input", input, "--start", std::to_string(StartUs), "--snapshots", snapshots});
        EXPECT_EQ(watched.status, 0) << watched.errors;
        EXPECT_EQ(Says(watched.errors, input, "frames whose own time was out of line"), c.astrayAt != nullptr)
            << watched.errors;
        if (c.astrayAt != nullptr) {
            EXPECT_TRUE(Says(watched.errors, input, c.astrayAt)) << watched.errors;
        }
        const ScreenLog log = ReadLog(watched.log);
        EXPECT_TRUE(log.summarised);
        EXPECT_EQ(Changes(log), c.changes) << watched.log;
        // Each line's rows, as wide as its frames, read back as its code.
        for (size_t i = 0; i < log.lines.size(); ++i) {
            std::vector<Rgb> pixels;
            ASSERT_TRUE(ReadSnapshot(snapshots, log, i, &pixels)) << "line " << i;
            ASSERT_EQ(pixels.size(), size_t(log.lines[i].width) * log.rows) << "line " << i;
            EXPECT_TRUE(SameDecoded(DecodeBand(pixels.data(), log.lines[i].width, log.rows, OnTheCable),
                                    log.lines[i].decoded))
                << "line " << i;
        }
        std::vector<Rgb> past;
        EXPECT_FALSE(ReadSnapshot(snapshots, log, log.lines.size(), &past)) << "no more snapshots than lines";
        ASSERT_EQ(log.lines.empty() ? 0u : log.lines.front().atUs, StartUs);
        const bool broken = c.clockBreak || c.newWidth != 0;
        ASSERT_EQ(log.breaks.size(), broken ? 1u : 0u) << watched.log;
        if (!broken)
            continue;
        const ScreenStretch& stretch = log.breaks[0];
        EXPECT_TRUE(stretch.named);
        EXPECT_EQ(stretch.clockBroke, c.clockBreak) << watched.log;
        if (c.clockBreak) {
            EXPECT_LT(stretch.clockJumpUs, 0) << watched.log;
        }
        EXPECT_EQ(stretch.width, c.newWidth);
        EXPECT_EQ(stretch.height, c.newWidth != 0 ? 480u : 0u);
        // The stretch begins at the second recording's first frame, a frame after the first's last.
        EXPECT_NEAR(double(stretch.atUs - StartUs), double(3 * CodeAfterUs), 1000.0) << watched.log;
        EXPECT_EQ(log.lines[stretch.firstLine].width, c.newWidth != 0 ? c.newWidth : uint32_t(Width));
    }
}

// A live input whose stream restarts (its writer sends two recordings, one
// after the other, as a capture restarted): the log's times go on growing
// past the restart, which the log names, and the codes after it are read.
// The pipe then ends, as a live input's end does.
TEST(WatchInput, ALiveInputThatRestartsGoesOnGrowing)
{
    const std::string part = Dir() + "/live-part.ts", fifo = Dir() + "/live-restart";
    std::vector<std::string> args = Ts();
    args.push_back(part);
    ASSERT_TRUE(Ffmpeg(args)) << ReadText(Dir() + "/ffmpeg.err");
    mkfifo(fifo.c_str(), 0600);
    const std::string command = "sh -c 'cat " + part + " " + part + " >" + fifo + "' </dev/null >/dev/null 2>&1 &";
    ASSERT_EQ(system(command.c_str()), 0);
    const Watched watched = Watch({"--input", fifo});
    unlink(fifo.c_str());
    EXPECT_EQ(watched.status, 1) << watched.errors;
    EXPECT_TRUE(Says(watched.errors, fifo, "ended")) << watched.errors;
    const ScreenLog log = ReadLog(watched.log);
    std::vector<SeenCode> codes;
    for (const Change& change : Changes(log))
        codes.push_back(change.code);
    EXPECT_EQ(codes, (std::vector<SeenCode>{SeenNothing, SeenStartCode, SeenNothing, SeenStartCode, SeenNothing}))
        << watched.log;
    ASSERT_EQ(log.breaks.size(), 1u) << watched.log;
    EXPECT_TRUE(log.breaks[0].clockBroke);
    EXPECT_LT(log.breaks[0].clockJumpUs, 0);
    EXPECT_GT(log.breaks[0].atUs, log.lines[log.breaks[0].firstLine - 1].atUs);
}

// Inputs whose pixels cannot carry a code row by row are named at once, on
// the console and in the log's header, with what would; they are read to
// the end all the same, and the watch ends with a status of its own.
TEST(WatchInput, AnInputThatCannotCarryACodeIsNamedWhenItOpens)
{
    const struct {
        const char* pixelFormat;
        const char* says;
    } inputs[] = {
        {"gray", "the pixel format gray has no chroma"},
        {"yuv410p", "the pixel format yuv410p shares each chroma sample among 4 rows"},
        {"pal8", "the pixel format pal8 is a palette"},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.pixelFormat);
        const std::string path = Dir() + "/" + input.pixelFormat + ".nut";
        ASSERT_TRUE(Ffmpeg({"-c:v", "rawvideo", "-pix_fmt", input.pixelFormat, path}))
            << ReadText(Dir() + "/ffmpeg.err");
        const Watched watched = Watch({"--input", path, "--start", std::to_string(StartUs)});
        EXPECT_EQ(watched.status, 12) << watched.errors;
        EXPECT_TRUE(Says(watched.errors, path, std::string("cannot carry a code: ") + input.says)) << watched.errors;
        EXPECT_TRUE(Says(watched.errors, path, "a code is carried by 4:4:4 or RGB")) << watched.errors;
        const ScreenLog log = ReadLog(watched.log);
        EXPECT_EQ(log.input.pixelFormat, input.pixelFormat);
        EXPECT_EQ(log.input.cannotCarryCode.find(input.says), 0u) << watched.log;
        EXPECT_TRUE(log.summarised) << "read to its end";
        EXPECT_EQ(log.summary.samples, uint64_t(3 * FramesEach)) << watched.log;
    }
}

}  // namespace
