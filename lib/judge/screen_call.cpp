#include "judge/screen_call.h"

#include <stdio.h>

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

// A frame's time on an input's log is when the input began to take it, and
// its pixels may be of any moment until a frame later: FFmpeg's X input
// stamps a frame before it asks the X server for it, which on a busy machine
// answers milliseconds later, and a capture device stamps its buffer as the
// frame's scan begins. So a code first seen in a frame stamped less than a
// frame before the call's start came with the call, and the band as it was
// before the call is the line before that frame's, in the same stretch of
// the input. A screen's log has no frame: the line in force at the call's
// very start is the band before it.
long LineBeforeTheCall(const ScreenLog& log, int64_t callStartUs, int64_t frameUs)
{
    const long inForce = LineInForceAt(log, callStartUs);
    if (inForce <= 0 || EndOfStretch(log, size_t(inForce) - 1) == size_t(inForce))
        return inForce;
    const ScreenLine& line = log.lines[size_t(inForce)];
    const bool codeCameInTheFrame = callStartUs - line.atUs < frameUs && line.decoded.code != SeenNothing &&
                                    !SameDecoded(line.decoded, log.lines[size_t(inForce) - 1].decoded);
    return codeCameInTheFrame ? inForce - 1 : inForce;
}

// The first time the watch could not read the screen that overlaps the
// call, from its start until the screen had settled.
void FindUnread(const ScreenLog& log, int64_t callStartUs, int64_t settledUs, ScreenCall* call)
{
    for (const UnreadSpan& span : log.unread) {
        if (span.toUs < callStartUs || span.fromUs > settledUs)
            continue;
        call->unread = true;
        call->unreadFromMs = double(span.fromUs - callStartUs) / 1000.0;
        call->unreadToMs = double(span.toUs - callStartUs) / 1000.0;
        call->unreadWhy = span.why;
        return;
    }
}

}  // namespace

std::string InputBrokeText(const ScreenCall& call)
{
    const ScreenStretch& stretch = call.brokenBy;
    std::string what;
    char text[160];
    if (stretch.clockBroke) {
        snprintf(text, sizeof(text), "the input's clock %s %.3f s", stretch.clockJumpUs < 0 ? "jumped back" : "leapt",
                 double(stretch.clockJumpUs < 0 ? -stretch.clockJumpUs : stretch.clockJumpUs) / 1e6);
        what = text;
    }
    if (stretch.width != 0) {
        snprintf(text, sizeof(text), "its frames became %ux%u", unsigned(stretch.width), unsigned(stretch.height));
        what += (what.empty() ? "" : " and ") + std::string(text);
    }
    snprintf(text, sizeof(text), "not judged: %s %.0f ms into the call", what.c_str(), call.breakAfterMs);
    std::string line = text;
    if (stretch.named)
        return line + " (the screen log's break at_us " + std::to_string(stretch.atUs) + ")";
    return line + " (where the screen log's time goes back)";
}

int64_t TimeResolutionUs(const ScreenLog& log)
{
    return log.input.frameUs;
}

ScreenCall JudgeScreen(const ScreenLog& log, int64_t callStartUs, int64_t settledUs)
{
    ScreenCall call;
    const int64_t frameUs = TimeResolutionUs(log);
    call.resolutionMs = double(frameUs) / 1000.0;
    const long first = LineBeforeTheCall(log, callStartUs, frameUs);
    const long last = LineInForceAt(log, settledUs);
    FindUnread(log, callStartUs, settledUs, &call);
    if (first < 0)
        return call;
    call.sampled = true;
    call.startLine = size_t(first);
    call.endLine = size_t(last);
    // The two sides of a break are two inputs as far as their times and
    // their rows go: neither tells of the other.
    if (EndOfStretch(log, size_t(first)) <= size_t(last)) {
        call.acrossBreak = true;
        call.brokenBy = *StretchOf(log, EndOfStretch(log, size_t(first)));
        call.breakAfterMs = double(call.brokenBy.atUs - callStartUs) / 1000.0;
        return call;
    }
    call.restored = BandRestored(log, log.lines[size_t(first)], log.lines[size_t(last)]);

    for (size_t run = size_t(first); run <= size_t(last);) {
        const size_t next = std::min(EndOfRun(log, run), size_t(last) + 1);
        const ScreenLine& shown = log.lines[run];
        const int64_t endUs = next <= size_t(last) ? log.lines[next].atUs : settledUs;
        const double spanMs = double(endUs - shown.atUs) / 1000.0;
        if (shown.decoded.code != SeenNothing && (call.seen.code == SeenNothing || spanMs > call.onScreenMs)) {
            call.seen = shown.decoded;
            call.onScreenMs = spanMs;
            // Only a code that came in the frame before the call's start is
            // stamped before it and yet after the line in force then.
            call.afterMs = double(run > size_t(first) ? std::max(shown.atUs, callStartUs) - callStartUs
                                                      : shown.atUs - callStartUs) /
                           1000.0;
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
