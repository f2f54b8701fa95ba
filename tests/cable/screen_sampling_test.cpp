// The sampling loop on a scripted screen, a source of its own beside the X
// display and the Windows desktop of the two watchers.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cable/image_file.h"
#include "cable/screen_log.h"
#include "cable/screen_sampling.h"
#include "support/clock.h"
#include "support/text_file.h"

namespace {

// One read of the scripted screen: what it returns, the rows it shows, and
// the time they carry, as a video frame's rows do (0: none); of a failed
// read, the time it carries and why it failed, when the source says.
struct Frame {
    ScreenRead read;
    const std::vector<Rgb>* rows;
    int64_t atUs = 0;
    SourceBreak broke = {};  // where these rows begin a new stretch; resized: the rows are twice as wide
    const char* why = "";
};

struct ScriptedScreen final : ScreenSource {
    uint32_t width = 0, rows = 0;
    std::vector<Frame> script;
    size_t next = 0;
    const std::vector<Rgb>* shown = nullptr;
    int64_t shownAtUs = 0;
    SourceBreak shownBreak;
    std::string why;

    uint32_t Width() const override { return width; }

    ScreenRead Capture() override
    {
        if (next == script.size())
            return ScreenLost;
        const Frame& frame = script[next++];
        if (frame.read == ScreenRowsRead) {
            shown = frame.rows;
            shownAtUs = frame.atUs;
            shownBreak = frame.broke;
            if (frame.broke.resized)
                width = frame.broke.width;
        } else if (frame.atUs != 0) {
            shownAtUs = frame.atUs;
        }
        why = frame.why;
        return frame.read;
    }

    uint64_t RowsHash() const override { return RgbRowsHash(*shown); }
    void RowsRgb(std::vector<Rgb>* pixels) const override { *pixels = *shown; }
    int64_t RowsTimeUs() const override { return shownAtUs; }
    SourceBreak RowsBreak() const override { return shownBreak; }
    std::string UnreadReason() const override { return why; }
};

std::vector<Rgb> Fixture(const char* file, uint32_t* width, uint32_t* rows)
{
    RgbImage image;
    std::string error;
    EXPECT_TRUE(LoadRgbImage(std::string(K2V_FIXTURES "/") + file, &image, &error)) << error;
    *width = image.width;
    *rows = image.height;
    return image.pixels;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, &text);
    return text;
}

const ScriptedScreen* Script = nullptr;

// The watch stops when the script has been read to its end.
bool ScriptRead(void*)
{
    return Script->next == Script->script.size();
}

void KeepChange(const WatchChange& change, int64_t, void* context)
{
    static_cast<std::vector<WatchChange>*>(context)->push_back(change);
}

// Every change of the rows is a line of the log, and its rows a snapshot;
// every change of the code, and only that, reaches the caller; a failed
// read is counted apart, rows known to be the same keep the code they had;
// and the log reads back in the one format with its summary.
TEST(ScreenSampling, LogsEachChangeOfTheRowsAndReportsEachChangeOfTheCode)
{
    ScriptedScreen source;
    const std::vector<Rgb> picture = Fixture("picture.png", &source.width, &source.rows);
    const std::vector<Rgb> start = Fixture("start.png", &source.width, &source.rows);
    std::vector<Rgb> movedPicture = picture;
    movedPicture.back() = {1, 2, 3};  // below the code's rows: another hash, still no code
    source.script = {
        {ScreenRowsRead, &picture},      {ScreenRowsRead, &picture}, {ScreenRowsRead, &movedPicture},
        {ScreenRowsRead, &start},        {ScreenRowsSame, nullptr},  {ScreenReadFailed, nullptr},
        {ScreenRowsRead, &start},        {ScreenRowsRead, &picture},
    };
    Script = &source;

    const std::string dir = ::testing::TempDir();
    const std::string logPath = dir + "k2v_sampling_test.log", snapshotsPath = dir + "k2v_sampling_test.rgb",
                      readyPath = dir + "k2v_sampling_test.ready";
    unlink(readyPath.c_str());
    std::vector<WatchChange> changes;
    SamplingOptions options;
    options.program = "k2vhost watch";
    options.display = "primary";
    options.rows = source.rows;
    options.stopRequested = ScriptRead;
    options.log = fopen(logPath.c_str(), "w");
    options.snapshots = fopen(snapshotsPath.c_str(), "wb");
    options.ready = readyPath;
    options.onChange = KeepChange;
    options.context = &changes;
    ASSERT_NE(options.log, nullptr);
    const SamplingResult result = SampleScreen(&source, options);
    fclose(options.log);
    fclose(options.snapshots);

    EXPECT_FALSE(result.lost);
    EXPECT_EQ(result.failedReads, 1u);
    EXPECT_EQ(result.record.samples, 7u);
    EXPECT_EQ(access(readyPath.c_str(), F_OK), 0) << "no ready file after the first sample";
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].seen.code, SeenNothing);
    EXPECT_EQ(changes[1].seen.code, SeenStartCode);
    EXPECT_EQ(changes[2].seen.code, SeenNothing);
    ASSERT_EQ(result.record.codes.size(), 1u);
    EXPECT_EQ(result.record.codes[0].count, 1u);

    ScreenLog log;
    std::string error;
    ASSERT_TRUE(AddScreenLogText(&log, ReadText(logPath), &error)) << error;
    EXPECT_EQ(ReadText(logPath).rfind("# k2vhost watch display primary width 48 rows 24 clock realtime hash xxh3\n", 0),
              0u);
    EXPECT_EQ(log.hash, "xxh3");
    EXPECT_EQ(log.width, source.width);
    ASSERT_EQ(log.lines.size(), 4u);  // picture, moved picture, start, picture
    EXPECT_EQ(log.lines[0].decoded.code, SeenNothing);
    EXPECT_NE(log.lines[1].hash, log.lines[0].hash);
    EXPECT_EQ(log.lines[1].decoded.code, SeenNothing);
    EXPECT_EQ(log.lines[2].decoded.code, SeenStartCode);
    EXPECT_EQ(log.lines[3].hash, log.lines[0].hash);
    for (size_t i = 1; i < log.lines.size(); ++i)
        EXPECT_GE(log.lines[i].atUs, log.lines[i - 1].atUs);
    ASSERT_TRUE(log.summarised);
    EXPECT_EQ(log.summary.samples, 7u);
    std::vector<Rgb> snapshot;
    ASSERT_TRUE(ReadSnapshot(snapshotsPath, log, 2, &snapshot));
    EXPECT_EQ(DecodeBand(snapshot.data(), log.width, log.rows).code, SeenStartCode);
    EXPECT_FALSE(ReadSnapshot(snapshotsPath, log, 4, &snapshot));
}

std::vector<Rgb> ReadRgbFile(const std::string& path)
{
    std::string bytes;
    ReadWholeFile(path, &bytes);
    std::vector<Rgb> pixels(bytes.size() / sizeof(Rgb));
    memcpy(pixels.data(), bytes.data(), pixels.size() * sizeof(Rgb));
    return pixels;
}

// The log and the snapshots kept in memory are what the files hold, line
// for line and pixel for pixel, and a kept snapshot is found as a filed one,
// for a script that ends with its summary and for one that loses the screen.
TEST(ScreenSampling, KeepsInMemoryWhatTheFilesHold)
{
    ScriptedScreen source;
    const std::vector<Rgb> picture = Fixture("picture.png", &source.width, &source.rows);
    const std::vector<Rgb> start = Fixture("start.png", &source.width, &source.rows);
    const std::vector<std::vector<Frame>> scripts = {
        {{ScreenRowsRead, &picture}, {ScreenRowsRead, &start}, {ScreenRowsSame, nullptr}, {ScreenRowsRead, &picture}},
        {{ScreenRowsRead, &start}, {ScreenReadFailed, nullptr}, {ScreenRowsRead, &picture}, {ScreenLost, nullptr}},
    };
    const std::string logPath = ::testing::TempDir() + "k2v_sampling_kept.log",
                      snapshotsPath = ::testing::TempDir() + "k2v_sampling_kept.rgb";
    for (size_t i = 0; i < scripts.size(); ++i) {
        source.script = scripts[i];
        source.next = 0;
        Script = &source;
        ScreenLog kept;
        std::vector<Rgb> keptSnapshots;
        SamplingOptions options;
        options.program = "k2vhost";
        options.display = "own reads";
        options.rows = source.rows;
        options.stopRequested = ScriptRead;
        options.log = fopen(logPath.c_str(), "w");
        options.snapshots = fopen(snapshotsPath.c_str(), "wb");
        options.memoryLog = &kept;
        options.memorySnapshots = &keptSnapshots;
        ASSERT_NE(options.log, nullptr);
        ASSERT_NE(options.snapshots, nullptr);
        SampleScreen(&source, options);
        fclose(options.log);
        fclose(options.snapshots);

        ScreenLog filed;
        std::string error;
        ASSERT_TRUE(AddScreenLogText(&filed, ReadText(logPath), &error)) << error;
        EXPECT_EQ(kept.width, filed.width) << "script " << i;
        EXPECT_EQ(kept.rows, filed.rows) << "script " << i;
        EXPECT_EQ(kept.summarised, filed.summarised) << "script " << i;
        EXPECT_EQ(kept.summarised, i == 0) << "script " << i;
        EXPECT_TRUE(kept.unfinished.empty()) << "script " << i;
        ASSERT_EQ(kept.lines.size(), 3u - i) << "script " << i;
        ASSERT_EQ(kept.lines.size(), filed.lines.size()) << "script " << i;
        for (size_t line = 0; line < kept.lines.size(); ++line) {
            EXPECT_EQ(kept.lines[line].atUs, filed.lines[line].atUs) << "script " << i << " line " << line;
            EXPECT_EQ(kept.lines[line].hash, filed.lines[line].hash) << "script " << i << " line " << line;
            EXPECT_EQ(DecodedText(kept.lines[line].decoded), DecodedText(filed.lines[line].decoded));
        }
        const std::vector<Rgb> filedSnapshots = ReadRgbFile(snapshotsPath);
        ASSERT_EQ(keptSnapshots.size(), filedSnapshots.size()) << "script " << i;
        EXPECT_EQ(memcmp(keptSnapshots.data(), filedSnapshots.data(), keptSnapshots.size() * sizeof(Rgb)), 0);
        std::vector<Rgb> fromKept, fromFile;
        for (size_t line = 0; line < kept.lines.size(); ++line) {
            ASSERT_TRUE(KeptSnapshot(keptSnapshots, kept, line, &fromKept));
            ASSERT_TRUE(ReadSnapshot(snapshotsPath, filed, line, &fromFile));
            EXPECT_EQ(RgbRowsHash(fromKept), kept.lines[line].hash) << "script " << i << " line " << line;
            EXPECT_EQ(RgbRowsHash(fromFile), kept.lines[line].hash) << "script " << i << " line " << line;
        }
        EXPECT_FALSE(KeptSnapshot(keptSnapshots, kept, kept.lines.size(), &fromKept));
    }
}

// A screen that can no longer be read ends the watch; the log has no summary.
TEST(ScreenSampling, ALostScreenEndsTheLogWithoutItsSummary)
{
    ScriptedScreen source;
    const std::vector<Rgb> picture = Fixture("picture.png", &source.width, &source.rows);
    source.script = {{ScreenRowsRead, &picture}};
    Script = &source;
    const std::string logPath = ::testing::TempDir() + "k2v_sampling_lost.log";
    SamplingOptions options;
    options.program = "k2v_screen_watch";
    options.rows = source.rows;
    options.log = fopen(logPath.c_str(), "w");
    const SamplingResult result = SampleScreen(&source, options);
    fclose(options.log);

    EXPECT_TRUE(result.lost);
    ScreenLog log;
    std::string error;
    ASSERT_TRUE(AddScreenLogText(&log, ReadText(logPath), &error)) << error;
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_FALSE(log.summarised);
}

// Rows that carry their own time, as an input's frames do, are logged at
// that time, however fast they are read; a source with no more rows ends the
// watch as time running out does, with the summary; and the header names the
// input that was read, for the reader.
TEST(ScreenSampling, FramesAreLoggedAtTheirOwnTimesToTheEndOfTheInput)
{
    ScriptedScreen source;
    const std::vector<Rgb> picture = Fixture("picture.png", &source.width, &source.rows);
    const std::vector<Rgb> start = Fixture("start.png", &source.width, &source.rows);
    const int64_t firstUs = 1766431334000000;
    source.script = {
        {ScreenRowsRead, &picture, firstUs},         {ScreenRowsRead, &start, firstUs + 16667},
        {ScreenReadFailed, nullptr},                 {ScreenRowsRead, &start, firstUs + 33333},
        {ScreenRowsRead, &picture, firstUs + 1516667}, {ScreenEnded, nullptr},
    };
    Script = &source;
    WatchedInput input;
    input.url = "/tmp/a recording.mkv";
    input.format = "matroska,webm";
    input.pixelFormat = "yuvj422p";
    input.width = source.width;
    input.height = 1080;
    input.frameRate = "60";
    input.frameUs = 16667;
    const std::string logPath = ::testing::TempDir() + "k2v_sampling_input.log";
    SamplingOptions options;
    options.program = "k2v_screen_watch";
    options.input = &input;
    options.rows = source.rows;
    options.log = fopen(logPath.c_str(), "w");
    ASSERT_NE(options.log, nullptr);
    const SamplingResult result = SampleScreen(&source, options);
    fclose(options.log);

    EXPECT_TRUE(result.ended);
    EXPECT_FALSE(result.lost);
    EXPECT_EQ(source.next, source.script.size()) << "the watch did not read the input to its end";
    ScreenLog log;
    std::string error;
    ASSERT_TRUE(AddScreenLogText(&log, ReadText(logPath), &error)) << error;
    EXPECT_EQ(log.input.url, input.url);
    EXPECT_EQ(log.input.frameUs, 16667);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0].atUs, firstUs);
    EXPECT_EQ(log.lines[1].atUs, firstUs + 16667);
    EXPECT_EQ(log.lines[1].decoded.code, SeenStartCode);
    EXPECT_EQ(log.lines[2].atUs, firstUs + 1516667);
    ASSERT_TRUE(log.summarised);
    EXPECT_EQ(log.summary.samples, 4u);
    EXPECT_DOUBLE_EQ(log.summary.worstGapMs, 1483.3);
}

// Failed reads the source says why of are a time the screen could not be
// read, from the read before to the read after (or the last failure, at the
// end of the watch); failures it says nothing of are only counted.
TEST(ScreenSampling, LogsWhenAndWhyTheScreenCouldNotBeRead)
{
    ScriptedScreen source;
    const std::vector<Rgb> picture = Fixture("picture.png", &source.width, &source.rows);
    const std::vector<Rgb> start = Fixture("start.png", &source.width, &source.rows);
    const int64_t t0 = 1766431334000000;
    source.script = {
        {ScreenRowsRead, &picture, t0},
        {ScreenReadFailed, nullptr, t0 + 10000, {}, "BitBlt failed, DuplicateOutput returned E_ACCESSDENIED"},
        {ScreenReadFailed, nullptr, t0 + 30000, {}, "BitBlt failed, still"},
        {ScreenRowsRead, &start, t0 + 50000},
        {ScreenReadFailed, nullptr, t0 + 60000},
        {ScreenRowsRead, &start, t0 + 70000},
        {ScreenReadFailed, nullptr, t0 + 80000, {}, "a duplicated frame could not be copied"},
        {ScreenEnded, nullptr},
    };
    Script = &source;
    ScreenLog log;
    SamplingOptions options;
    options.program = "k2vhost watch";
    options.display = "primary";
    options.rows = source.rows;
    options.memoryLog = &log;
    const SamplingResult result = SampleScreen(&source, options);
    EXPECT_EQ(result.failedReads, 4u);
    ASSERT_EQ(log.unread.size(), 2u);
    EXPECT_EQ(log.unread[0].fromUs, t0);
    EXPECT_EQ(log.unread[0].toUs, t0 + 50000);
    EXPECT_EQ(log.unread[0].why, "BitBlt failed, DuplicateOutput returned E_ACCESSDENIED");
    EXPECT_EQ(log.unread[1].fromUs, t0 + 70000);
    EXPECT_EQ(log.unread[1].toUs, t0 + 80000);
    EXPECT_EQ(log.unread[1].why, "a duplicated frame could not be copied");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].atUs, t0 + 50000);
    EXPECT_TRUE(log.summarised);
}

// A screen that shows one picture and notes when it is read.
struct SteadyScreen final : ScreenSource {
    uint32_t width = 0, rows = 0;
    const std::vector<Rgb>* shown = nullptr;
    std::vector<int64_t> readAtMono;

    uint32_t Width() const override { return width; }
    ScreenRead Capture() override
    {
        readAtMono.push_back(MonotonicMicroseconds());
        return readAtMono.size() == 1 ? ScreenRowsRead : ScreenRowsSame;
    }
    uint64_t RowsHash() const override { return RgbRowsHash(*shown); }
    void RowsRgb(std::vector<Rgb>* pixels) const override { *pixels = *shown; }
    int64_t RowsTimeUs() const override { return 0; }
};

// A watch for its seconds samples for at least that long and stops by
// itself, never reads the screen sooner than its least gap after the read
// before, and takes no sample once its time is up, a wait for the gap
// included; the log's header names its program and display, and its
// summary counts every sample. (Bounds from below only: a busy machine
// makes a watch slower, never faster.) A sample of a screen, whose rows
// carry no time, is timed within its read.
TEST(ScreenSampling, AWatchForItsSecondsSamplesThatLongItsLeastGapApart)
{
    const struct {
        double seconds;
        int64_t minimumGapUs;
    } cases[] = {{0.12, 30000}, {0.05, 0}};
    for (const auto& c : cases) {
        SteadyScreen source;
        const std::vector<Rgb> picture = Fixture("picture.png", &source.width, &source.rows);
        source.shown = &picture;
        ScreenLog log;
        SamplingOptions options;
        options.program = "k2v_screen_watch";
        options.display = ":99";
        options.rows = source.rows;
        options.seconds = c.seconds;
        options.minimumGapUs = c.minimumGapUs;
        options.memoryLog = &log;
        const int64_t startedMono = MonotonicMicroseconds(), startedUs = UnixMicrosecondsNow();
        const SamplingResult result = SampleScreen(&source, options);
        const int64_t endedMono = MonotonicMicroseconds(), endedUs = UnixMicrosecondsNow();

        EXPECT_GE(endedMono - startedMono, int64_t(c.seconds * 1e6)) << c.seconds;
        ASSERT_GE(source.readAtMono.size(), 2u) << c.seconds;
        for (size_t i = 1; i < source.readAtMono.size(); ++i)
            ASSERT_GE(source.readAtMono[i] - source.readAtMono[i - 1], c.minimumGapUs) << c.seconds << ": read " << i;
        // The watch's time runs from before its first read, and its seconds
        // are a whole number of gaps: the wait for the gap after the last
        // read in time ends past them, and a read after it is one too many.
        if (c.minimumGapUs > 0)
            EXPECT_LT(source.readAtMono.back() - source.readAtMono.front(), int64_t(c.seconds * 1e6)) << c.seconds;
        EXPECT_EQ(result.record.samples, source.readAtMono.size());
        EXPECT_FALSE(result.ended);
        ASSERT_EQ(log.lines.size(), 1u) << "one picture, one line";
        EXPECT_GE(log.lines[0].atUs, startedUs) << "a sample is timed at its read, on the clock of the log";
        EXPECT_LE(log.lines[0].atUs, endedUs);
        EXPECT_EQ(log.program, "k2v_screen_watch");
        EXPECT_EQ(log.display, ":99");
        ASSERT_TRUE(log.summarised) << c.seconds;
        EXPECT_EQ(log.summary.samples, source.readAtMono.size());
        EXPECT_GE(log.summary.worstGapMs, c.minimumGapUs / 1000.0);
    }
}

}  // namespace

namespace {

// Each row of `pixels`, `width` wide, twice over: the rows of a frame twice
// as wide.
std::vector<Rgb> Doubled(const std::vector<Rgb>& pixels, uint32_t width)
{
    std::vector<Rgb> doubled;
    for (size_t at = 0; at < pixels.size(); at += width)
        for (int copy = 0; copy < 2; ++copy)
            doubled.insert(doubled.end(), pixels.begin() + std::ptrdiff_t(at),
                           pixels.begin() + std::ptrdiff_t(at + width));
    return doubled;
}

}  // namespace

// A new stretch of the source is said before its first line, which is
// logged even when its rows are the last ones': a clock break, then a new
// size, whose rows and snapshots are as wide as the new frames.
TEST(ScreenSampling, SaysWhereEachStretchBeginsAndLogsItsFirstRows)
{
    ScriptedScreen source;
    const std::vector<Rgb> picture = Fixture("picture.png", &source.width, &source.rows);
    const std::vector<Rgb> start = Fixture("start.png", &source.width, &source.rows);
    const uint32_t width = source.width;
    const std::vector<Rgb> widePicture = Doubled(picture, width), wideStart = Doubled(start, width);
    SourceBreak clockBreak, resized;
    clockBreak.clockBroke = true;
    clockBreak.clockJumpUs = -2470000;
    resized.resized = true;
    resized.width = 2 * width;
    resized.height = 480;
    source.script = {
        {ScreenRowsRead, &picture, 1000},      {ScreenRowsRead, &picture, 2000, clockBreak},
        {ScreenRowsRead, &widePicture, 3000, resized}, {ScreenRowsRead, &wideStart, 4000},
    };
    Script = &source;
    ScreenLog log;
    std::vector<Rgb> kept;
    SamplingOptions options;
    options.program = "k2v_screen_watch";
    options.rows = source.rows;
    options.stopRequested = ScriptRead;
    options.memoryLog = &log;
    options.memorySnapshots = &kept;
    SampleScreen(&source, options);

    ASSERT_EQ(log.lines.size(), 4u) << "the first line after a break is logged though its rows are the same";
    ASSERT_EQ(log.breaks.size(), 2u);
    EXPECT_EQ(log.breaks[0].firstLine, 1u);
    EXPECT_TRUE(log.breaks[0].clockBroke);
    EXPECT_EQ(log.breaks[0].clockJumpUs, -2470000);
    EXPECT_EQ(log.breaks[1].firstLine, 2u);
    EXPECT_EQ(log.breaks[1].width, 2 * width);
    EXPECT_EQ(log.breaks[1].height, 480u);
    const uint32_t widths[] = {width, width, 2 * width, 2 * width};
    const SeenCode codes[] = {SeenNothing, SeenNothing, SeenNothing, SeenStartCode};
    for (size_t i = 0; i < log.lines.size(); ++i) {
        EXPECT_EQ(log.lines[i].width, widths[i]) << i;
        EXPECT_EQ(log.lines[i].decoded.code, codes[i]) << i;
        std::vector<Rgb> pixels;
        ASSERT_TRUE(KeptSnapshot(kept, log, i, &pixels)) << i;
        EXPECT_EQ(pixels.size(), size_t(widths[i]) * log.rows) << i;
    }
}
