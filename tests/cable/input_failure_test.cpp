// What failing to open an input with each of FFmpeg's error codes is.
#include <gtest/gtest.h>

#include <errno.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
}

#include "cable/ffmpeg/input_failure.h"
#include "cable/ffmpeg/stall_watchdog.h"

namespace {

TEST(InputFailure, AnOpenErrorIsAMissingABusyOrAnUnreadableInput)
{
    const struct {
        int averror;
        InputFailure failure;
    } cases[] = {
        {AVERROR(ENOENT), InputMissing},  // no such file, or no /dev/video0
        {AVERROR(ENODEV), InputMissing},  // a device node without its device
        {AVERROR(ENXIO), InputMissing},
        {AVERROR(EBUSY), InputBusy},      // a capture device another program streams from
        {AVERROR(EACCES), InputUnreadable},
        {AVERROR(EIO), InputUnreadable},  // FFmpeg's X input on a display it cannot open
        {AVERROR_INVALIDDATA, InputUnreadable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureOfOpenError(c.averror), c.failure) << AvErrorText(c.averror);
        EXPECT_FALSE(AvErrorText(c.averror).empty());
    }
    EXPECT_EQ(AvErrorText(AVERROR(EBUSY)), "Device or resource busy");
}

struct Stall {
    std::mutex mutex;
    std::condition_variable told;
    bool stalled = false;
    int64_t quietUs = 0;
};

void OnStall(int64_t quietUs, void* context)
{
    Stall* stall = static_cast<Stall*>(context);
    std::lock_guard<std::mutex> lock(stall->mutex);
    stall->stalled = true;
    stall->quietUs = quietUs;
    stall->told.notify_one();
}

// A live input that gave its first frame is stalled after the stall time
// since its last, not after the time allowed for the first: a device that
// takes seconds to start is not given seconds between frames.
TEST(InputFailure, ALiveInputStallsAfterTheStallTimeOnceItsFirstFrameCame)
{
    const int64_t firstUs = 10 * 1000000LL, stallUs = 50000;
    Stall stall;
    StallWatchdog watchdog(firstUs, OnStall, &stall);
    watchdog.SetStallTime(stallUs);
    watchdog.Fed();
    std::unique_lock<std::mutex> lock(stall.mutex);
    ASSERT_TRUE(stall.told.wait_for(lock, std::chrono::seconds(60), [&] { return stall.stalled; }));
    EXPECT_GE(stall.quietUs, stallUs);
    EXPECT_LT(stall.quietUs, firstUs / 2) << "the first frame's allowance taken for the stall time";
}

}  // namespace
