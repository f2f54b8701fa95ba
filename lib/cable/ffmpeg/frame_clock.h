#pragma once
// A frame's own time put on the watchers' clock (clock.h). A recording's
// times count from its start, so its first frame is put at the time it
// started (its creation_time, or one the user gives). A live input's frames
// carry the time FFmpeg gave them: a capture device's, on the realtime clock
// already or on the monotonic one (as V4L2 buffers and FFmpeg's X input
// have them), or a stream's own, counted from its start, which the first
// frame's arrival puts on the realtime clock.
#include <stdint.h>

class FrameClock {
public:
    // The first frame at startUs, Unix microseconds.
    static FrameClock FromStart(int64_t startUs);
    static FrameClock Live();

    // A frame's time in microseconds of its own clock, and the moment it
    // arrived on the realtime and on the monotonic clock; the first frame
    // fixes how every later one is placed.
    int64_t OnWatchersClock(int64_t frameUs, int64_t arrivedUs, int64_t arrivedMonotonicUs);

private:
    bool live_ = true;
    int64_t startUs_ = 0;
    bool placed_ = false;
    int64_t offsetUs_ = 0;  // from the frame's clock to the watchers'
};
