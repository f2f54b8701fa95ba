#include "cable/ffmpeg/frame_clock.h"

namespace {

// A frame's time this close to a clock's reading at its arrival is on that
// clock: a capture's latency is milliseconds, and a stream counted from its
// start is decades away from either clock.
enum : int64_t { SameClockWithinUs = 10 * 1000000 };

bool Near(int64_t a, int64_t b)
{
    return a - b < SameClockWithinUs && b - a < SameClockWithinUs;
}

}  // namespace

FrameClock FrameClock::FromStart(int64_t startUs)
{
    FrameClock clock;
    clock.live_ = false;
    clock.startUs_ = startUs;
    return clock;
}

FrameClock FrameClock::Live()
{
    return FrameClock();
}

int64_t FrameClock::OnWatchersClock(int64_t frameUs, int64_t arrivedUs, int64_t arrivedMonotonicUs)
{
    if (!placed_) {
        if (!live_)
            offsetUs_ = startUs_ - frameUs;
        else if (Near(frameUs, arrivedUs))
            offsetUs_ = 0;
        else if (Near(frameUs, arrivedMonotonicUs))
            offsetUs_ = arrivedUs - arrivedMonotonicUs;
        else
            offsetUs_ = arrivedUs - frameUs;
        placed_ = true;
    }
    return frameUs + offsetUs_;
}
