#pragma once
// The top rows of a screen, read again and again: what the sampling loop
// (screen_sampling.h) reads through. The system's screen is read from
// outside every program that draws on it, what leaves the graphics card: the
// X display's root window (unix/x_screen.cpp) and the Windows desktop by
// duplication or BitBlt (win32/desktop_screen.cpp). Any input FFmpeg reads,
// a capture device on the cable or a recording of it, is one more
// (ffmpeg/input_screen.h). k2vhost reads its own band through the same
// interface, and the sampling loop's test a scripted screen.
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "cable/code_decoder.h"

enum ScreenRead {
    ScreenRowsRead,    // the rows were read
    ScreenRowsSame,    // the rows are known to be as they were, without reading them
    ScreenReadFailed,  // this read failed; the next may not
    ScreenLost,        // the screen can no longer be read
    ScreenEnded,       // there are no more rows: a recording read to its end
};

// Where the last rows read begin a new stretch of a source: an input's own
// clock broke, or its frames changed size. A screen has none.
struct SourceBreak {
    bool clockBroke = false;
    int64_t clockJumpUs = 0;  // the input's own time at these rows less at the rows before
    bool resized = false;     // Width() is the new width from these rows on
    uint32_t width = 0, height = 0;
};

struct ScreenSource {
    virtual ~ScreenSource() = default;
    virtual uint32_t Width() const = 0;
    // Reads the rows once.
    virtual ScreenRead Capture() = 0;
    // Of the last rows read: a hash of their bytes (equal rows, equal hash),
    // and the rows as colours, the source's rows of its width, top row
    // first. Every sample is hashed; only a changed one needs its colours.
    virtual uint64_t RowsHash() const = 0;
    virtual void RowsRgb(std::vector<Rgb>* pixels) const = 0;
    // When the last rows read carry the time they were shown, as a video
    // frame does, that time (Unix microseconds); 0 when a sample is timed by
    // its read, as a screen's is.
    virtual int64_t RowsTimeUs() const { return 0; }
    // Whether the last rows read begin a new stretch.
    virtual SourceBreak RowsBreak() const { return SourceBreak(); }
    // After ScreenReadFailed: why the screen could not be read, for the
    // log's line on the time it could not (screen_log.h); empty when the
    // source does not say, and then no such line is written.
    virtual std::string UnreadReason() const { return ""; }
};

// Opens the system's screen for reading its top `rows` rows: the X display
// named `display` ($DISPLAY when empty), or the primary screen of the
// Windows desktop. Null, with the reason, when it cannot.
std::unique_ptr<ScreenSource> OpenScreenSource(const std::string& display, uint32_t rows, std::string* error);

// The hash every source gives: XXH3, at the speed of memory, each piece
// hashed with the hash so far as its seed. A log names it in its header
// (screen_log.h), as RowsHashName.
enum : uint64_t { RowsHashStart = 0 };
extern const char RowsHashName[];
uint64_t AddToRowsHash(uint64_t hash, const uint8_t* bytes, size_t count);
// The hash of rows held as colours.
uint64_t RgbRowsHash(const std::vector<Rgb>& pixels);
