#pragma once
// What can go wrong with an FFmpeg input, each kind told apart so that the
// watcher can say what is wrong and end with a status of its own.
#include <string>

enum InputFailure {
    InputFine,
    InputBadSettings,     // an input format FFmpeg does not have, or an option the input does not take
    InputMissing,         // no such file or device
    InputBusy,            // the device is in use by another program
    InputUnreadable,      // not a picture FFmpeg can read: not media, no permission, a read error at the start
    InputNoVideo,         // it holds no video stream
    InputNoStartTime,     // a recording with no creation_time, and no start given
    InputFrameMisfit,     // a frame smaller than the band
    InputCorruptFrame,    // a frame could not be decoded; the others were read
    InputTruncated,       // a recording that breaks off before its end
    InputStalled,         // a live input that stopped delivering frames
    InputEnded,           // a live input that ended or failed while it was read
    InputCannotCarryCode, // its pixels cannot carry a code row by row (code_carriage.h); it was read all the same
};

// An input's failure, named with what FFmpeg said where it said something.
struct InputProblem {
    InputFailure failure = InputFine;
    std::string what;  // what is wrong, in a few words, for "INPUT: what"
};

// The kind of failure that opening an input with this FFmpeg error code is:
// a missing or busy file or device, or one that cannot be read.
InputFailure FailureOfOpenError(int averror);

// FFmpeg's words for an error code.
std::string AvErrorText(int averror);
