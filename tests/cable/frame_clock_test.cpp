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
        EXPECT_EQ(clock.OnWatchersClock(c.firstFrameUs, RealtimeUs, MonotonicUs).atUs, c.expectedFirstUs);
        // Later frames by their distance from the first, however late they arrive.
        const PlacedFrame second =
            clock.OnWatchersClock(c.firstFrameUs + 16667, RealtimeUs + 900000, MonotonicUs + 900000);
        EXPECT_EQ(second.atUs, c.expectedFirstUs + 16667);
        EXPECT_FALSE(second.clockBroke);
    }
}

// Where the input's own clock breaks, the times go on growing: a
// recording's a frame after the last, a live input's by its arrival, never
// before a frame after the last; and the jump is the input's own.
TEST(FrameClock, GoesOnGrowingWhereTheInputsClockBreaks)
{
    enum : int64_t { Frame = 33333 };
    const int64_t WrapUs = 95443717688;  // 2^33 ticks of MPEG-TS's 90 kHz clock
    const int64_t StartUs = RealtimeUs - 60000000;
    const struct {
        const char* kind;
        bool recording;
        int64_t firstUs, secondUs;  // the frames' own times; the second arrives 5 s after the first
        bool broke;
        int64_t jumpUs, expectedSecondUs;  // the second's place less the first's
    } cases[] = {
        {"a recording's next frame", true, 0, Frame, false, 0, Frame},
        {"a frame of the same time (a damaged frame's)", true, Frame, Frame, false, 0, 0},
        {"two recordings end to end: the clock restarts", true, 2470000, 1400000, true, -1070000, Frame},
        {"a 33-bit clock that wraps", true, WrapUs - Frame, 10000, true, 10000 - WrapUs + Frame, Frame},
        {"a pause of 9 s is the recording's own", true, 0, 9000000, false, 0, 9000000},
        {"a leap past 10 s is a break", true, 0, 10000001, true, 10000001, Frame},
        {"a stream that restarts from 0", false, 20000000, 0, true, -20000000, 5000000},
        // A device's realtime clock put back by 3 s: never before a frame after the last.
        {"a device's clock put back", false, RealtimeUs, RealtimeUs - 3000000, true, -3000000, Frame},
        {"a device on the monotonic clock, 5 s on", false, MonotonicUs, MonotonicUs + 5000000, false, 0, 5000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        FrameClock clock = c.recording ? FrameClock::FromStart(StartUs) : FrameClock::Live();
        const PlacedFrame first = clock.OnWatchersClock(c.firstUs, RealtimeUs, MonotonicUs, Frame);
        const PlacedFrame second =
            clock.OnWatchersClock(c.secondUs, RealtimeUs + 5000000, MonotonicUs + 5000000, Frame);
        EXPECT_FALSE(first.clockBroke);
        EXPECT_EQ(second.clockBroke, c.broke);
        EXPECT_EQ(second.jumpUs, c.jumpUs);
        EXPECT_EQ(second.atUs - first.atUs, c.expectedSecondUs);
        // The frames after a break count from its first.
        const PlacedFrame third =
            clock.OnWatchersClock(c.secondUs + Frame, RealtimeUs + 5000000 + Frame, MonotonicUs + 5000000 + Frame,
                                  Frame);
        EXPECT_FALSE(third.clockBroke);
        EXPECT_EQ(third.atUs, second.atUs + Frame);
    }
}

}  // namespace

namespace {

// Frames 0 and 1 a frame apart, then frame 2 of own time `strayUs`, placed
// with frame 3's time `nextUs` known.
struct AstrayCase {
    const char* kind;
    int64_t strayUs, nextUs;
    bool astray, broke;
    int64_t expectedUs;  // frame 2's place less frame 1's
};

}  // namespace

// A frame whose own time is out of line with the last and whose next frame
// goes on from the last was stamped astray (a damaged frame's time, a frame
// decoded out of order): it is put between them, and the clock goes on
// unbroken. Where the next goes on from it instead, or from neither, its
// time stands: a pause, or a break.
TEST(FrameClock, AFrameAstrayOfBothItsNeighboursIsPutBetweenThem)
{
    enum : int64_t { Frame = 33333 };
    const AstrayCase cases[] = {
        {"a damaged time 5.6 s ahead", 5600000, 3 * Frame, true, false, Frame},
        {"a damaged time 4 s back", -4000000, 3 * Frame, true, false, Frame},
        {"a frame out of order, a frame back", 0, 2 * Frame, true, false, Frame / 2},
        {"a pause of 5 s that goes on", 5000000, 5000000 + Frame, false, false, 5000000 - Frame},
        {"a restart the next goes on from", 0 - 2000000, -2000000 + Frame, false, true, Frame},
        {"in line: placed as it is", 2 * Frame, 3 * Frame, false, false, Frame},
    };
    for (const AstrayCase& c : cases) {
        SCOPED_TRACE(c.kind);
        FrameClock clock = FrameClock::FromStart(RealtimeUs);
        clock.OnWatchersClock(0, RealtimeUs, MonotonicUs, Frame);
        const PlacedFrame before = clock.OnWatchersClock(Frame, RealtimeUs, MonotonicUs, Frame);
        EXPECT_EQ(clock.OutOfLine(c.strayUs, Frame), c.strayUs != 2 * Frame);
        const PlacedFrame placed = clock.OnWatchersClock(c.strayUs, RealtimeUs, MonotonicUs, Frame, &c.nextUs);
        EXPECT_EQ(placed.astray, c.astray);
        EXPECT_EQ(placed.clockBroke, c.broke);
        EXPECT_EQ(placed.atUs - before.atUs, c.expectedUs);
        const PlacedFrame next = clock.OnWatchersClock(c.nextUs, RealtimeUs, MonotonicUs, Frame);
        EXPECT_FALSE(next.clockBroke);
        EXPECT_GT(next.atUs, placed.atUs);
    }
}
