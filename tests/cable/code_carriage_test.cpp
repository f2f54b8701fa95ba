// Which pixel formats carry a code row by row (lib/cable/ffmpeg/code_carriage.h):
// every row's colours its own, or shared with one neighbour at most.
#include <gtest/gtest.h>

#include "cable/ffmpeg/code_carriage.h"

namespace {

TEST(CodeCarriage, EachFormatThatCannotCarryACodeIsNamedWithWhy)
{
    const struct {
        AVPixelFormat format;
        const char* why;  // how the reason begins; empty: it carries a code
    } formats[] = {
        {AV_PIX_FMT_RGB24, ""},
        {AV_PIX_FMT_BGR0, ""},
        {AV_PIX_FMT_YUV444P, ""},
        {AV_PIX_FMT_YUYV422, ""},
        {AV_PIX_FMT_YUVJ422P, ""},
        {AV_PIX_FMT_YUV411P, ""},  // 4:1:1 shares chroma across, never down
        {AV_PIX_FMT_YUV420P, ""},  // two rows, which the code's edges never straddle
        {AV_PIX_FMT_NV12, ""},
        {AV_PIX_FMT_YUV420P10LE, ""},
        {AV_PIX_FMT_YUV440P, ""},
        {AV_PIX_FMT_NONE, ""},  // not known at the start: not known to be unfit
        {AV_PIX_FMT_GRAY8, "the pixel format gray has no chroma"},
        {AV_PIX_FMT_GRAY10LE, "the pixel format gray10le has no chroma"},
        {AV_PIX_FMT_YA8, "the pixel format ya8 has no chroma"},
        {AV_PIX_FMT_MONOBLACK, "the pixel format monob has no chroma"},
        {AV_PIX_FMT_YUV410P, "the pixel format yuv410p shares each chroma sample among 4 rows"},
        {AV_PIX_FMT_PAL8, "the pixel format pal8 is a palette"},
        {AV_PIX_FMT_BAYER_RGGB8, "the pixel format bayer_rggb8 is a mosaic"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.why);
        const std::string why = WhyNoCodeIsCarried(f.format);
        if (f.why[0] == '\0') {
            EXPECT_EQ(why, "") << f.format;
            continue;
        }
        EXPECT_EQ(why.find(f.why), 0u) << why;
        EXPECT_NE(why.find("; a code is carried by 4:4:4 or RGB"), std::string::npos) << why;
    }
}

}  // namespace
