// The screen watcher reading 1080p60 recordings on one core, against FFmpeg
// decoding the same file alone: what the watcher does beyond the decode
// (hashing the band's rows, converting and decoding a changed band, writing
// the log) is its own work, and it must keep well ahead of the
// frames a capture device sends.
//
// Each recording is made here by the ffmpeg command: FFmpeg's moving test
// picture, 1920 x 1080 at 60 frames a second for two seconds, with the
// start code and then the stop code painted over its top rows, in the
// formats capture programs write. Its top rows change in every frame, so
// that the watcher converts and decodes every band, as on a cable carrying
// a host's moving picture.
//
// A row alternates its two sides in blocks (watcher then decode, decode
// then watcher, ...), one whole pass over the recording a side; a
// repetition is one block, with both sides' times as counters, for
// bench/report.py, which gives each row its interval over the blocks.
//
//   k2v_cable_input_bench --scratch DIR [Google Benchmark's options]
//
// The recordings are made in a folder of their own under DIR and removed at
// the end.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "cable/ffmpeg/av_holders.h"
#include "support/command_line.h"
#include "cable/ffmpeg/input_screen.h"
#include "cable/screen_sampling.h"
#include "support/text_file.h"
#include "screen_host_run.h"

namespace {

const char Picture[] = "testsrc2=size=1920x1080:rate=60:duration=2";
enum : uint64_t { RecordingFrames = 2 * 60 };
// The watch is timed from the recording's start, as --start gives it.
const int64_t StartUs = 1798142400000000;  // 2026-12-24T20:00:00Z

// The start code from 0.5 s to 1.25 s, the stop code from 1.5 s to 1.75 s:
// rows 0 to 7 are the same in both, rows 8 and 9 green in the start code
// and black in the stop code. Rows 10 to 15 stay black, as a plain strip between
// the code and the picture: without it, H.264 smears the picture's edge into
// the code's last rows further than the equipment reads through.
struct PaintedRows {
    int first, count;
    const char* colour;
    const char* when;  // FFmpeg's expression of the times, in seconds
};

const PaintedRows Painted[] = {
    {10, 6, "black", "1"},
    {0, 2, "0xFF0000", "between(t,0.5,1.25)+between(t,1.5,1.75)"},
    {2, 2, "0x00FF00", "between(t,0.5,1.25)+between(t,1.5,1.75)"},
    {4, 4, "0xFFFF00", "between(t,0.5,1.25)+between(t,1.5,1.75)"},
    {8, 2, "0x00FF00", "between(t,0.5,1.25)"},
    {8, 2, "0x000000", "between(t,1.5,1.75)"},
};

struct Recording {
    const char* name;
    const char* file;
    std::vector<std::string> encoding;
};

const Recording Recordings[] = {
    {"MJPEG 4:2:2, 1920x1080 at 60 fps", "mjpeg.mkv", {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj422p"}},
    // x264's output depends on its threads, which it counts from the cores
    // it may use, and the bench runs pinned to one: they are fixed, and the
    // quality is a capture program's (about 16 Mbit/s), at which every
    // frame of the code reads as it was painted.
    {"H.264 4:2:0, 1920x1080 at 60 fps", "h264.mkv",
     {"-c:v", "libx264", "-preset", "veryfast", "-crf", "15", "-threads", "4", "-pix_fmt", "yuv420p"}},
    {"raw YUYV 4:2:2, 1920x1080 at 60 fps", "yuyv.avi", {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"}},
};

std::string ScratchDir;
bool AnyFailed = false;

// The code is painted in full chroma, so that no colour change between its
// rows is blended when the encoder takes the chroma down to its own format.
std::string PaintFilter()
{
    std::string filter = "format=yuv444p";
    for (const PaintedRows& rows : Painted)
        filter += ",drawbox=x=0:y=" + std::to_string(rows.first) + ":w=iw:h=" + std::to_string(rows.count) +
                  ":color=" + rows.colour + ":t=fill:enable='" + rows.when + "'";
    return filter;
}

std::string PathOf(const Recording& recording)
{
    return ScratchDir + "/" + recording.file;
}

bool MakeRecording(const Recording& recording)
{
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", Picture,
                                        "-vf", PaintFilter()};
    command.insert(command.end(), recording.encoding.begin(), recording.encoding.end());
    command.push_back(PathOf(recording));
    const std::string errPath = ScratchDir + "/ffmpeg.err";
    if (RunProgram(command, ScratchDir + "/ffmpeg.out", errPath) == 0)
        return true;
    // The scratch folder goes at the end: what ffmpeg said is said here.
    std::string said;
    ReadWholeFile(errPath, &said);
    fprintf(stderr, "cable input bench: ffmpeg could not make %s: %s\n", recording.file, said.c_str());
    return false;
}

typedef std::chrono::steady_clock Clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Pass {
    double seconds = 0;
    uint64_t frames = 0;
    std::string error;  // empty when the pass read what it should
};

// The watcher's own path, as k2v_screen_watch reads a recording given
// --start: the input opened, every frame read and its band hashed, a
// changed band converted to colours and decoded, and its line written to
// the log.
Pass Watch(const Recording& recording)
{
    Pass pass;
    const Clock::time_point start = Clock::now();
    InputSettings settings;
    settings.url = PathOf(recording);
    settings.startGiven = true;
    settings.startUs = StartUs;
    InputProblem problem;
    const std::unique_ptr<InputScreen> input = OpenInputScreen(settings, &problem);
    if (input == nullptr) {
        pass.error = "the watcher cannot open it: " + problem.what;
        return pass;
    }
    SamplingOptions sampling;
    sampling.program = "k2v_cable_input_bench";
    sampling.input = &input->Input();
    sampling.rows = settings.rows;  // as many as the input converts, as k2v_screen_watch decodes
    sampling.log = fopen((ScratchDir + "/watch.log").c_str(), "w");
    if (sampling.log == nullptr) {
        pass.error = "cannot write the watch's log";
        return pass;
    }
    const SamplingResult result = SampleScreen(input.get(), sampling);
    fclose(sampling.log);
    pass.seconds = SecondsSince(start);
    pass.frames = result.record.samples;
    if (!result.ended || input->Problem().failure != InputFine)
        pass.error = "the watch did not read it to its end: " + input->Problem().what;
    return pass;
}

// The start code and the stop code each came once: the watcher decoded
// what the recording carries.
bool SawEachCodeOnce(const std::string& logPath)
{
    ScreenLog log;
    std::string error;
    if (!ReadScreenLogFile(logPath, &log, &error))
        return false;
    std::vector<SeenCode> codes;
    for (const ScreenLine& line : log.lines)
        if (codes.empty() || codes.back() != line.decoded.code)
            codes.push_back(line.decoded.code);
    return codes == std::vector<SeenCode>{SeenNothing, SeenStartCode, SeenNothing, SeenStopCode, SeenNothing};
}

// FFmpeg decoding the recording alone, each frame dropped as it comes: the
// input opened, its stream found and its decoder set up as the watcher's
// input sets them up (input_screen.cpp), with no options, so that both
// decode on libavcodec's default of one thread.
Pass DecodeAlone(const Recording& recording, int* decoderThreads)
{
    Pass pass;
    const Clock::time_point start = Clock::now();
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, PathOf(recording).c_str(), nullptr, nullptr) < 0) {
        pass.error = "FFmpeg cannot open it";
        return pass;
    }
    const InputHolder input(opened);
    const AVCodec* codec = nullptr;
    const int stream = avformat_find_stream_info(opened, nullptr) < 0
                           ? -1
                           : av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    const DecoderHolder decoder(stream >= 0 ? avcodec_alloc_context3(codec) : nullptr);
    if (decoder == nullptr || avcodec_parameters_to_context(decoder.get(), opened->streams[stream]->codecpar) < 0) {
        pass.error = "FFmpeg finds no video to decode in it";
        return pass;
    }
    decoder->pkt_timebase = opened->streams[stream]->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        pass.error = "FFmpeg cannot decode its video";
        return pass;
    }
    *decoderThreads = decoder->thread_count;
    const PacketHolder packet(av_packet_alloc());
    const FrameHolder frame(av_frame_alloc());
    bool draining = false;
    for (;;) {
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0) {
            ++pass.frames;
            av_frame_unref(frame.get());
            continue;
        }
        if (received != AVERROR(EAGAIN) || draining)
            break;
        if (av_read_frame(opened, packet.get()) < 0) {
            draining = true;
            avcodec_send_packet(decoder.get(), nullptr);
        } else {
            if (packet->stream_index == stream)
                avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
        }
    }
    pass.seconds = SecondsSince(start);
    return pass;
}

// Both sides must have read every frame on one thread, and the watcher
// each code.
std::string Misread(const Pass& watched, const Pass& decoded, int decoderThreads)
{
    if (!watched.error.empty())
        return watched.error;
    if (!decoded.error.empty())
        return decoded.error;
    if (decoderThreads != 1)
        return "the decoder set up as the watcher's runs on " + std::to_string(decoderThreads) + " threads";
    if (watched.frames != RecordingFrames || decoded.frames != RecordingFrames)
        return "read " + std::to_string(watched.frames) + " frames through the watcher and " +
               std::to_string(decoded.frames) + " decoding alone, of " + std::to_string(RecordingFrames);
    if (!SawEachCodeOnce(ScratchDir + "/watch.log"))
        return "the watcher's log does not show the start code and then the stop code";
    return "";
}

// One block a repetition; a row's blocks take their order in turn.
void CompareWithDecode(benchmark::State& state, const Recording* recording, int* blocks)
{
    for (auto _ : state) {
        const bool watcherFirst = (*blocks)++ % 2 == 0;
        int decoderThreads = 0;
        Pass watched, decoded;
        if (watcherFirst)
            watched = Watch(*recording);
        decoded = DecodeAlone(*recording, &decoderThreads);
        if (!watcherFirst)
            watched = Watch(*recording);
        const std::string error = Misread(watched, decoded, decoderThreads);
        if (!error.empty()) {
            AnyFailed = true;
            state.SkipWithError(error.c_str());
            break;
        }
        state.counters["watcher_s"] = watched.seconds;
        state.counters["decode_s"] = decoded.seconds;
        state.counters["frames"] = double(watched.frames);
    }
}

int Blocks[sizeof(Recordings) / sizeof(Recordings[0])];

void RegisterRows()
{
    for (size_t i = 0; i < sizeof(Recordings) / sizeof(Recordings[0]); ++i)
        benchmark::RegisterBenchmark(Recordings[i].name, CompareWithDecode, &Recordings[i], &Blocks[i])
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

// --scratch DIR from the table; Google Benchmark's own options (each
// --benchmark_NAME=VALUE) kept in argv for it to read.
bool TakeScratch(int* argc, char** argv, std::string* parent, int* status)
{
    CLI::App app("", "k2v_cable_input_bench");
    PrepareTable(app, "usage: k2v_cable_input_bench --scratch DIR [--benchmark_NAME=VALUE...]\n",
                 "The screen watcher reading 1080p60 recordings made in DIR, against FFmpeg decoding them\n"
                 "alone; Google Benchmark's own options go to it.\n");
    app.add_option("--scratch", *parent, "where the recordings are made, in a folder of their own")
        ->type_name("DIR")
        ->required();
    std::vector<std::string> ours;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (strncmp(argv[i], "--benchmark_", 12) == 0)
            argv[kept++] = argv[i];
        else
            ours.push_back(argv[i]);
    }
    *argc = kept;
    return ReadCommandLine(app, ours, status);
}

bool MakeScratch(const std::string& parent)
{
    std::string dir = parent + "/cable-input-XXXXXX";
    if (mkdtemp(&dir[0]) == nullptr) {
        fprintf(stderr, "cable input bench: cannot make a folder in %s\n", parent.c_str());
        return false;
    }
    ScratchDir = dir;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string parent;
    int status = 0;
    if (!TakeScratch(&argc, argv, &parent, &status))
        return status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || !MakeScratch(parent))
        return 2;
    bool made = true;
    for (const Recording& recording : Recordings)
        made = made && MakeRecording(recording);
    if (made) {
        av_log_set_level(AV_LOG_ERROR);
        benchmark::AddCustomContext("recording", std::string(Picture) + ", " + std::to_string(RecordingFrames) +
                                                     " frames");
        RegisterRows();
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    RunProgram({"rm", "-rf", ScratchDir}, "/dev/null", "/dev/null");
    return made && !AnyFailed ? 0 : 1;
}
