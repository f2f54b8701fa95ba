#pragma once
// What the screen showed, as a watcher logs it: the Linux screen watcher from
// outside Wine or on an FFmpeg input, and `k2vhost watch` on a Windows
// desktop, in one format. A header naming the program, the display, the
// width and the rows captured, then a line per change of the captured rows,
// and at the end a summary of the sampling:
//
//     # k2v_screen_watch display :1 width 1024 rows 20 clock realtime hash xxh3
//     1766431334123456 3f2a9c01d4e5b677 nothing
//     1766431334200012 91ab00ff00000000 StartCode
//     1766431336000000 0011223344556677 unknown red red green ...
//     1766431338000000 8899aabbccddeeff stretched StartCode 1.5x
//     # samples 5123 seconds 5.00 rate 1024.6/s worst_gap_ms 8.7
//
// (Unix microseconds of the first sample that showed the new state, the hash
// of the captured rows, the code that they decode to). The verdict on a call
// drawn from those lines is lib/judge's (screen_call.h).
//
// A watch of an FFmpeg input names the input in place of the display, with
// its format, its frames' pixel format, size and rate, and after the clock
// the time resolution of every line, one frame (unknown when the input
// names no frame rate, and then left out):
//
//     # k2v_screen_watch input /dev/video0 input_format video4linux2,v4l2 pixel_format yuvj422p
//       size 1920x1080 frame_rate 60 width 1920 rows 20 clock realtime resolution_us 16667 hash xxh3
//
// (one line). A watch of a screen times each line to within its samples'
// gaps, and its header says no resolution. The header's last field names
// the hash of the captured rows (screen_source.h); a log written before it
// was named has none, and was hashed with FNV-1a.
//
// An input whose pixels cannot carry a code row by row (no chroma, chroma
// shared by more than two rows, a palette, a mosaic) is named on the line
// after the header, with what would carry one:
//
//     # cannot_carry_code the pixel format gray has no chroma: ...
//
// An input's times only grow in its log. Where its own clock breaks (its
// times restart, jump back, wrap, or leap ahead by more than 10 s), the log
// goes on from its last line (frame_clock.h) and says so, and where its frames
// change size (a mode change on a card that does not scale), the log goes on
// at the new size, its rows as wide as the new frames; each on a line before
// the first line of the new stretch, at that line's time:
//
//     # clock_break at_us 1766431336016667 jump_us -2470000
//     # frame_size 640x480 at_us 1766431336016667
//
// (jump_us: the input's own time at the new stretch's first frame less its
// time at the last frame before it). Each break begins a stretch of the
// log, and no code's time on the screen and no call is judged across one.
// A log written before these lines were named whose time goes back begins
// a stretch there all the same.
#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"

// An FFmpeg input, as the header of its watch's log names it.
struct WatchedInput {
    std::string url;          // what was read: a device, a file, a stream, an X display
    std::string format;       // FFmpeg's name of its input format
    std::string pixelFormat;  // of its frames, as FFmpeg names it
    uint32_t width = 0, height = 0;
    std::string frameRate;    // "60", "30000/1001", or "unknown"
    int64_t frameUs = 0;      // one frame: the time resolution of the log's lines; 0 when unknown
    // Why its pixels cannot carry a code row by row, with what would; empty
    // when they can (code_carriage.h).
    std::string cannotCarryCode;
};

struct ScreenLine {
    int64_t atUs = 0;
    uint64_t hash = 0;
    Decoded decoded;
    size_t snapshot = 0;  // the line's place among the data lines: its picture in the snapshots file
    uint32_t width = 0;   // of its rows: the header's, or the last frame_size line's
    uint64_t snapshotPixel = 0;  // where its picture begins in the snapshots file, in pixels
};

// Where the log's lines begin a new stretch of the input: its clock broke,
// or its frames changed size, or both.
struct ScreenStretch {
    size_t firstLine = 0;  // the stretch's first data line
    int64_t atUs = 0;      // its time
    bool clockBroke = false;
    int64_t clockJumpUs = 0;  // the input's own clock at the break less before it; below 0 going back
    bool named = true;        // false: an older log's time going back, with no line that says so
    uint32_t width = 0, height = 0;  // the frames' size from here on, when it changed; 0 otherwise
};

// A time in which the watch could not read the screen, from its last read
// before to its first read after, and why (the source's words):
//
//     # unread 1766431334123456 1766431334433456 BitBlt failed, DuplicateOutput returned E_ACCESSDENIED
//
// Where it falls among the data lines, the screen may have shown anything.
struct UnreadSpan {
    int64_t fromUs = 0, toUs = 0;
    std::string why;
};

// The watch's closing line: how often it sampled.
struct ScreenLogSummary {
    uint64_t samples = 0;
    double seconds = 0, perSecond = 0, worstGapMs = 0;
};

struct ScreenLog {
    uint32_t width = 0, rows = 0;  // from the header; 0 until it has been read
    WatchedInput input;            // from the header of an input's watch; its url empty otherwise
    // From the header too: the watch that wrote it, and what it read (the X
    // display's name; for k2vhost watch the screen and how it reads it;
    // empty for an input's watch).
    std::string program, display;
    std::string hash;  // what the bands were hashed with (screen_source.h): "xxh3", or "fnv1a" in an older log
    std::vector<ScreenLine> lines;
    std::vector<ScreenStretch> breaks;  // in the order of the lines; the first stretch begins at the first line
    std::vector<ScreenStretch> pending;  // read, its stretch's first line not yet
    std::vector<UnreadSpan> unread;  // in the order written, each after the lines before its end
    bool summarised = false;  // the summary line has been read: the watch ended cleanly
    ScreenLogSummary summary;
    std::string unfinished;  // a last line not yet ended by its newline
    uint64_t linesRead = 0;  // ended lines, blank ones too: the number of the next line less one
    uint64_t bytesRead = 0;  // of the file, by ReadScreenLogFile
};

// The writer's lines, each with its newline. `display` is the X display's
// name or what the Windows watch reads.
std::string ScreenLogHeader(const std::string& program, const std::string& display, uint32_t width, uint32_t rows);
// The header of an input's watch; the rows are as wide as its frames.
std::string InputLogHeader(const std::string& program, const WatchedInput& input, uint32_t rows);
std::string ScreenLogLine(int64_t atUs, uint64_t hash, const Decoded& decoded);
std::string ScreenLogSummaryLine(const ScreenLogSummary& summary);
// The lines before a new stretch's first line, at its time.
std::string ClockBreakLine(int64_t atUs, int64_t jumpUs);
std::string FrameSizeLine(int64_t atUs, uint32_t width, uint32_t height);
std::string ScreenLogUnreadLine(const UnreadSpan& span);

// Adds text read from the log since the last call. A line the watcher has
// not finished writing waits for the next text. False on a line that is not
// in the format, with a message that names the line and what is wrong: the
// header must come first, the summary last, and no other comment than an
// unread line comes between.
bool AddScreenLogText(ScreenLog* log, const std::string& text, std::string* error);

// Reads what the watcher has added to its log file since the last call.
bool ReadScreenLogFile(const std::string& path, ScreenLog* log, std::string* error);

// The captured rows of data line `snapshot`, from the watcher's snapshots
// file (for each data line, width x rows pixels of red, green, blue bytes).
// False when the file does not hold them (yet).
bool ReadSnapshot(const std::string& path, const ScreenLog& log, size_t snapshot, std::vector<Rgb>* pixels);
// The same of snapshots kept in memory, as the sampling loop keeps them.
bool KeptSnapshot(const std::vector<Rgb>& kept, const ScreenLog& log, size_t snapshot, std::vector<Rgb>* pixels);

// The walk both judgements make: the line after the run that `line` begins,
// that is the first later line whose band decodes otherwise (a change
// elsewhere in the captured rows does not end a code's time on the screen),
// or the number of lines when the run lasts to the end of the log.
// A run ends at the end of its stretch, too.
size_t EndOfRun(const ScreenLog& log, size_t line);

// The first line of the stretch after the one that holds `line`, or the
// number of lines when that stretch lasts to the end of the log; and the
// break that begins the stretch holding `line`, or null in the first.
size_t EndOfStretch(const ScreenLog& log, size_t line);
const ScreenStretch* StretchOf(const ScreenLog& log, size_t line);
