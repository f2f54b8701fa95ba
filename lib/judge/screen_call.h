#pragma once
// The one judge of a call on the screen, from a watcher's log alone (the X
// screen's, a Windows desktop's, an FFmpeg input's or the host's own reads):
// what the screen showed from the call's start until it had settled.
#include <stdint.h>

#include "cable/screen_log.h"

// The screen during one call, from its start until the screen had settled
// after it.
struct ScreenCall {
    bool sampled = false;  // a line at or before the call's start says what the screen showed then
    Decoded seen;          // the code that stayed on the screen longest in that time; SeenNothing if none
    double afterMs = 0;    // from the call's start to the code's first appearance
    double onScreenMs = 0; // from its appearance to the next change of code, or to the end if it stayed
    bool stillShown = false;  // the code was still on the screen at the end
    // The captured rows' hash at the end equals the one at the start; on an
    // input's log, or the rows read at the end as they did at the start.
    bool restored = false;
    // How far the times above may be off: one frame of the input the log was
    // read from, 0 for a screen sampled about every millisecond.
    double resolutionMs = 0;
    // Indices in the log's lines, when sampled: of the band as it was before
    // the call (the line in force at its start, or on an input's log the one
    // before a code that came in the frame before it), of the code's
    // appearance (when one was seen), and of the line in force at the end.
    size_t startLine = 0, codeLine = 0, endLine = 0;
    // A new stretch of the input began while the call was judged (its clock
    // broke, or its frames changed size): the call is not judged across it,
    // and this says why (InputBrokeText), with the stretch's break.
    bool acrossBreak = false;
    ScreenStretch brokenBy;
    double breakAfterMs = 0;  // from the call's start to the break
    // The watch could not read the screen for a time within the call's (an
    // unread line of its log): the first such time, in ms from the call's
    // start, and why.
    bool unread = false;
    double unreadFromMs = 0, unreadToMs = 0;
    std::string unreadWhy;
};

// Why a call judged across a break is not judged: where, and what broke.
std::string InputBrokeText(const ScreenCall& call);

// The one judge of a call on the screen: the code that stayed longest from
// the call's start until the screen settled.
ScreenCall JudgeScreen(const ScreenLog& log, int64_t callStartUs, int64_t settledUs);

// How far a log's times may be off: one frame of the input it was read from,
// 0 for a screen sampled about every millisecond. Every rule that allows a
// frame takes it from here.
int64_t TimeResolutionUs(const ScreenLog& log);

// The first time `code` appeared at or after `fromUs`, and when the screen
// next showed another band; false if it never reached the screen or never
// left it.
bool FindCodeOnScreen(const ScreenLog& log, int64_t fromUs, SeenCode code, int64_t* appearedUs, int64_t* goneUs);
