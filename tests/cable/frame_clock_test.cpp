// A frame's own time on the watchers' clock: a recording's from its start,
// a live input's by the clock its times are on.
#include <gtest/gtest.h>

#include "cable/ffmpeg/frame_clock.h"

namespace {

const int64_t RealtimeUs = 1797964292000000;  // at the first frame's arrival
const int64_t MonotonicUs = 3600000000;       // an hour after boot

TEST(FrameClock, PutsEachKindOfFrameTimeOnTheWatchersClock)
{
    const struct {
        const char* kind;
        bool recording;
        int64_t startUs;
        int64_t firstFrameUs;  // the first frame's own time; the second comes 16667 us later
        int64_t expectedFirstUs;
    } cases[] = {
        // A recording counts from 0 (Matroska) or from a little after (H.264's reordering).
        {"recording from 0", true, RealtimeUs - 5000000, 0, RealtimeUs - 5000000},
        {"recording from 33 ms", true, RealtimeUs - 5000000, 33000, RealtimeUs - 5000000},
        // A device on the realtime clock keeps its times: its latency stays in them.
        {"device on the realtime clock", false, 0, RealtimeUs - 40000, RealtimeUs - 40000},
        // One on the monotonic clock is moved by the clocks' difference, not to its arrival.
        {"device on the monotonic clock", false, 0, MonotonicUs - 40000, RealtimeUs - 40000},
        // A stream counted from its start is put at its first frame's arrival.
        {"stream from 0", false, 0, 0, RealtimeUs},
        {"stream from 10 s", false, 0, 10000000, RealtimeUs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        FrameClock clock = c.recording ? FrameClock::FromStart(c.startUs) : FrameClock::Live();
        EXPECT_EQ(clock.OnWatchersClock(c.firstFrameUs, RealtimeUs, MonotonicUs), c.expectedFirstUs);
        // Later frames by their distance from the first, however late they arrive.
        EXPECT_EQ(clock.OnWatchersClock(c.firstFrameUs + 16667, RealtimeUs + 900000, MonotonicUs + 900000),
                  c.expectedFirstUs + 16667);
    }
}

}  // namespace
