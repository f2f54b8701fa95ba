#pragma once
// Any input FFmpeg reads, as a screen source (screen_source.h): a capture
// device on the cable (V4L2's /dev/video0), FFmpeg's own X input, a stream
// or a recording. It is opened as FFmpeg's own tools open one, from an input
// format, an input and input options as key=value, and read frame by frame:
// each frame's band is converted to colours (band_converter.h) and timed by
// the frame's own time on the watchers' clock (frame_clock.h), never by when
// it was read. A recording is read to its end; a live input until the watch
// stops, or until it stops delivering frames (stall_watchdog.h). Where the
// input's clock breaks or its frames change size, its rows begin a new
// stretch (SourceBreak), and the log says so (screen_log.h).
#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cable/ffmpeg/input_failure.h"
#include "cable/screen_log.h"
#include "cable/screen_source.h"

struct InputSettings {
    std::string url;
    std::string format;  // FFmpeg's name of the input format; empty: FFmpeg finds it
    std::vector<std::pair<std::string, std::string>> options;  // as key=value, handed to the input
    uint32_t rows = CableBandRows;
    // When given, the first frame was shown at this time, Unix microseconds;
    // otherwise a recording's creation_time says when.
    bool startGiven = false;
    int64_t startUs = 0;
    // Called, on a thread of its own, when a live input delivered no frame
    // for a while (StallWatchdog); it is to end the program.
    void (*onStall)(int64_t quietUs, void* context) = nullptr;
    void* context = nullptr;
};

struct InputScreen : ScreenSource {
    // What the log's header says of the input.
    virtual const WatchedInput& Input() const = 0;
    // A capture device or a stream, as opposed to a recording read to its end.
    virtual bool Live() const = 0;
    // What ended the reading (ScreenLost), or else the corrupt frames met on
    // the way (`corruptFrames` of them, the first named), or InputFine.
    virtual InputProblem Problem() const = 0;
    virtual uint64_t CorruptFrames() const = 0;
    // Frames whose own time was out of line with the frames on both sides,
    // put between them (frame_clock.h), and the own time of the first.
    virtual uint64_t AstrayFrames() const = 0;
    virtual int64_t FirstAstrayUs() const = 0;
};

// The input opened with its video stream's decoder; null, with the
// problem, when it cannot be.
std::unique_ptr<InputScreen> OpenInputScreen(const InputSettings& settings, InputProblem* problem);
