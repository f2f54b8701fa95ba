// What failing to open an input with each of FFmpeg's error codes is.
#include <gtest/gtest.h>

#include <errno.h>

extern "C" {
#include <libavutil/error.h>
}

#include "cable/ffmpeg/input_failure.h"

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

}  // namespace
