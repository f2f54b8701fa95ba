#include "cable/ffmpeg/input_failure.h"

#include <errno.h>

extern "C" {
#include <libavutil/error.h>
}

InputFailure FailureOfOpenError(int averror)
{
    // A device node that exists without its device says ENODEV or ENXIO.
    if (averror == AVERROR(ENOENT) || averror == AVERROR(ENODEV) || averror == AVERROR(ENXIO))
        return InputMissing;
    if (averror == AVERROR(EBUSY))
        return InputBusy;
    return InputUnreadable;
}

std::string AvErrorText(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof(text));
    return text;
}
