#include "cable/ffmpeg/frame_clock.h"

#include <algorithm>

namespace {

// A frame's time this close to a clock's reading at its arrival is on that
// clock: a capture's latency is milliseconds, and a stream counted from its
// start is decades away from either clock.
enum : int64_t { SameClockWithinUs = 10 * 1000000 };

// A frame placed again after a break whose input names no rate comes this
// long after the last.
enum : int64_t { UnknownFrameStepUs = 1000 };

// Frame times are kept within this either way, so that no difference of
// two overflows: a damaged frame's may be any number.
enum : int64_t { FarthestFrameUs = int64_t(1) << 60 };

// Further ahead than two frames, or this, a frame is out of line.
enum : int64_t { InLineWithinUs = 100000 };

int64_t Bounded(int64_t frameUs)
{
    return std::min<int64_t>(std::max<int64_t>(frameUs, -FarthestFrameUs), FarthestFrameUs);
}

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

int64_t FrameClock::LiveOffset(int64_t frameUs, int64_t arrivedUs, int64_t arrivedMonotonicUs) const
{
    if (Near(frameUs, arrivedUs))
        return 0;
    if (Near(frameUs, arrivedMonotonicUs))
        return arrivedUs - arrivedMonotonicUs;
    return arrivedUs - frameUs;
}

bool FrameClock::OutOfLine(int64_t frameUs, int64_t frameStepUs) const
{
    frameUs = Bounded(frameUs);
    return placed_ &&
           (frameUs < lastFrameUs_ || frameUs - lastFrameUs_ > std::max(2 * frameStepUs, int64_t(InLineWithinUs)));
}

PlacedFrame FrameClock::OnWatchersClock(int64_t frameUs, int64_t arrivedUs, int64_t arrivedMonotonicUs,
                                        int64_t frameStepUs, const int64_t* nextFrameUs)
{
    frameUs = Bounded(frameUs);
    PlacedFrame placed;
    // Out of line with the last, and the next in line with it: this one's
    // own time is astray, not the clock.
    if (nextFrameUs != nullptr && OutOfLine(frameUs, frameStepUs) && !OutOfLine(*nextFrameUs, frameStepUs)) {
        frameUs = lastFrameUs_ + (Bounded(*nextFrameUs) - lastFrameUs_) / 2;
        placed.astray = true;
    }
    if (!placed_) {
        offsetUs_ = live_ ? LiveOffset(frameUs, arrivedUs, arrivedMonotonicUs) : startUs_ - frameUs;
        placed_ = true;
    } else if (frameUs < lastFrameUs_ || frameUs - lastFrameUs_ > MostForwardStepUs) {
        placed.clockBroke = true;
        placed.jumpUs = Bounded(frameUs - lastFrameUs_);
        const int64_t earliestUs = lastAtUs_ + (frameStepUs > 0 ? frameStepUs : int64_t(UnknownFrameStepUs));
        const int64_t againUs = live_ ? frameUs + LiveOffset(frameUs, arrivedUs, arrivedMonotonicUs) : earliestUs;
        offsetUs_ = std::max(againUs, earliestUs) - frameUs;
    }
    placed.atUs = frameUs + offsetUs_;
    lastFrameUs_ = frameUs;
    lastAtUs_ = placed.atUs;
    return placed;
}
