#pragma once
// A frame's own time put on the watchers' clock (clock.h). A recording's
// times count from its start, so its first frame is put at the time it
// started (its creation_time, or one the user gives). A live input's frames
// carry the time FFmpeg gave them: a capture device's, on the realtime clock
// already or on the monotonic one (as V4L2 buffers and FFmpeg's X input
// have them), or a stream's own, counted from its start, which the first
// frame's arrival puts on the realtime clock.
//
// The times it gives only grow. Where the input's own clock breaks (two
// recordings end to end, a 33-bit MPEG-TS clock that wraps, a stream that
// restarts: a time before the last frame's, or more than MostForwardStepUs
// after it), the frames from there on are placed again: a recording's a
// frame after the last, a live input's as its first was, by its arrival,
// and never before a frame after the last. A frame whose own time is out of
// line with the frames on both sides of it (a damaged frame's, or one
// decoded out of order) is put between them, and the clock goes on
// unbroken.
#include <stdint.h>

// Further ahead than this a frame's time is a break in the input's clock,
// not a pause in its frames: ffmpeg's own threshold for a discontinuity.
enum : int64_t { MostForwardStepUs = 10 * 1000000 };

struct PlacedFrame {
    int64_t atUs = 0;         // on the watchers' clock
    bool clockBroke = false;  // the input's clock broke at this frame
    int64_t jumpUs = 0;       // when it did: this frame's own time less the last one's
    bool astray = false;      // its own time was out of line with both sides, and it was put between them
};

class FrameClock {
public:
    // The first frame at startUs, Unix microseconds.
    static FrameClock FromStart(int64_t startUs);
    static FrameClock Live();

    // A frame's time in microseconds of its own clock, and the moment it
    // arrived on the realtime and on the monotonic clock; the first frame
    // fixes how every later one is placed, until the input's clock breaks.
    // `frameStepUs` is one frame of the input (0 when unknown): a frame
    // placed again after a break comes at least that long after the last.
    // `nextFrameUs`, when given, is the own time of the frame after it.
    PlacedFrame OnWatchersClock(int64_t frameUs, int64_t arrivedUs, int64_t arrivedMonotonicUs,
                                int64_t frameStepUs = 0, const int64_t* nextFrameUs = nullptr);

    // A frame of this own time would be out of line with the last placed:
    // before it, or after it by more than two frames (100 ms at least). Such
    // a frame is to be placed with the next one's time known.
    bool OutOfLine(int64_t frameUs, int64_t frameStepUs) const;

private:
    // The offset a live input's frame at frameUs is given when it is the
    // first (or the first after a break).
    int64_t LiveOffset(int64_t frameUs, int64_t arrivedUs, int64_t arrivedMonotonicUs) const;

    bool live_ = true;
    int64_t startUs_ = 0;
    bool placed_ = false;
    int64_t offsetUs_ = 0;  // from the frame's clock to the watchers'
    int64_t lastFrameUs_ = 0, lastAtUs_ = 0;
};
