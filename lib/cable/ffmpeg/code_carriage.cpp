/*
 * Judges a pixel format from FFmpeg's descriptor alone, before any frame is seen: the first test
 * that fails supplies the reason, and the public function appends the formats that would do.
 */
#include "cable/ffmpeg/code_carriage.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

const char WhatCarriesACode[] =
    "; a code is carried by 4:4:4 or RGB (yuv444p, rgb24), 4:2:2 (yuyv422, MJPEG's yuvj422p) or 4:2:0 "
    "(yuv420p, nv12)";

// Why, for a format FFmpeg describes; empty when it carries one.
std::string Why(const AVPixFmtDescriptor& format)
{
    const std::string name = format.name;
    if (format.flags & AV_PIX_FMT_FLAG_PAL)
        return "the pixel format " + name + " is a palette of 256 colours its encoder chose, frame by frame, from "
               "the picture: nothing says a frame's palette holds the code's colours";
    if (format.flags & AV_PIX_FMT_FLAG_BAYER)
        return "the pixel format " + name + " is a mosaic of one colour a pixel: no row holds all three";
    // Grey with alpha has two components, so it is refused like plain grey.
    if (format.nb_components < 3)
        return "the pixel format " + name + " has no chroma: the code's colours are only greys in it";
    // The field is a power of two: yuv420p's 1 means 2 rows share a sample and passes, yuv410p's 2
    // means 4 rows and is refused.
    if (!(format.flags & AV_PIX_FMT_FLAG_RGB) && format.log2_chroma_h > 1)
        return "the pixel format " + name + " shares each chroma sample among " +
               std::to_string(1 << format.log2_chroma_h) + " rows: the code's lines of two rows take their "
               "neighbours' colours";
    return "";
}

}  // namespace

std::string WhyNoCodeIsCarried(AVPixelFormat format)
{
    // A format not known at the start is not known to be unfit either.
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
    const std::string why = described != nullptr ? Why(*described) : "";
    // The list must not be added to an empty reason: InputReader::Problem reports a failure for
    // any text.
    return why.empty() ? why : why + WhatCarriesACode;
}
