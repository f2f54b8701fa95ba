#include "judge/screen_call.h"

#include <algorithm>

namespace {

// The last line at or before `atUs`, or -1.
long LineInForceAt(const ScreenLog& log, int64_t atUs)
{
    long found = -1;
    for (size_t i = 0; i < log.lines.size() && log.lines[i].atUs <= atUs; ++i)
        found = long(i);
    return found;
}

// The band is back when its rows are the bytes they were before the call.
// An input's frames are the cable's pixels as a codec gave them back, and a
// codec that codes one frame from another (H.264) never gives the same bytes
// twice: there the band is back when it reads as it did before the call,
// which is all a capture can tell.
bool BandRestored(const ScreenLog& log, const ScreenLine& before, const ScreenLine& after)
{
    if (after.hash == before.hash)
        return true;
    return !log.input.url.empty() && SameDecoded(after.decoded, before.decoded);
}

}  // namespace

int64_t TimeResolutionUs(const ScreenLog& log)
{
    return log.input.frameUs;
}

ScreenCall JudgeScreen(const ScreenLog& log, int64_t callStartUs, int64_t settledUs)
{
    ScreenCall call;
    call.resolutionMs = double(TimeResolutionUs(log)) / 1000.0;
    long first = LineInForceAt(log, callStartUs);
    const long last = LineInForceAt(log, settledUs);
    if (first < 0)
        return call;
    // A frame carries the time it was stamped, before its pixels were read,
    // and a busy system reads them late: a code in a frame stamped less than
    // a frame before the call may be the call's own (measured under load:
    // an MJPEG recording's stop code 4 ms before its call). The band from
    // before the call is then the frame before it.
    const int64_t frameUs = TimeResolutionUs(log);
    if (frameUs > 0 && first > 0 && callStartUs - log.lines[size_t(first)].atUs < frameUs &&
        IsModeCode(log.lines[size_t(first)].decoded.code) && !IsModeCode(log.lines[size_t(first) - 1].decoded.code))
        --first;
    call.sampled = true;
    call.startLine = size_t(first);
    call.endLine = size_t(last);
    call.restored = BandRestored(log, log.lines[size_t(first)], log.lines[size_t(last)]);

    for (size_t run = size_t(first); run <= size_t(last);) {
        const size_t next = std::min(EndOfRun(log, run), size_t(last) + 1);
        const ScreenLine& shown = log.lines[run];
        const int64_t endUs = next <= size_t(last) ? log.lines[next].atUs : settledUs;
        const double spanMs = double(endUs - shown.atUs) / 1000.0;
        if (shown.decoded.code != SeenNothing && (call.seen.code == SeenNothing || spanMs > call.onScreenMs)) {
            call.seen = shown.decoded;
            call.onScreenMs = spanMs;
            call.afterMs = double(shown.atUs - callStartUs) / 1000.0;
            call.stillShown = next > size_t(last);
            call.codeLine = run;
        }
        run = next;
    }
    return call;
}

bool FindCodeOnScreen(const ScreenLog& log, int64_t fromUs, SeenCode code, int64_t* appearedUs, int64_t* goneUs)
{
    size_t first = 0;
    while (first < log.lines.size() && (log.lines[first].atUs < fromUs || log.lines[first].decoded.code != code))
        ++first;
    if (first == log.lines.size())
        return false;
    const size_t next = EndOfRun(log, first);
    if (next == log.lines.size())
        return false;
    *appearedUs = log.lines[first].atUs;
    *goneUs = log.lines[next].atUs;
    return true;
}
