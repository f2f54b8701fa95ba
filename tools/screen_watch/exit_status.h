#pragma once
// The watcher's exit statuses, said once for main and its usage text.
#include "cable/ffmpeg/input_failure.h"

enum : int {
    ExitFine = 0,
    ExitLost = 1,   // the display was lost, a live input ended, or the ready file could not be made
    ExitUsage = 2,  // bad options, the display cannot be opened, the log cannot be written
};

struct InputExit {
    InputFailure failure;
    int status;
    const char* meaning;  // for the usage text
};

const InputExit InputExits[] = {
    {InputBadSettings, ExitUsage, "an input format FFmpeg does not have, or an option the input does not take"},
    {InputEnded, ExitLost, "a live input ended or failed while it was read"},
    {InputMissing, 3, "no such file or device"},
    {InputBusy, 4, "the device is in use by another program"},
    {InputUnreadable, 5, "not a picture FFmpeg can read (not media, no permission, no decoder)"},
    {InputNoVideo, 6, "the input holds no video stream"},
    {InputNoStartTime, 7, "a recording with no creation_time, and no --start"},
    {InputFrameMisfit, 8, "a frame smaller than the band"},
    {InputCorruptFrame, 9, "corrupt frames, left out of the log; the rest was read"},
    {InputTruncated, 10, "a recording that breaks off before its end"},
    {InputStalled, 11, "a live input that delivered no frame for half a second (or two frames)"},
    {InputCannotCarryCode, 12, "pixels that cannot carry a code (named at the start); read all the same"},
};

inline int ExitStatusOf(InputFailure failure)
{
    for (const InputExit& exit : InputExits)
        if (exit.failure == failure)
            return exit.status;
    return ExitFine;
}
