#pragma once
// The verdict on what a call showed, against what it was due (slot_model.h).
#include <stdint.h>

#include <string>

#include "cable/code_decoder.h"
#include "model/slot_model.h"

struct Observation {
    int32_t result = 0;
    bool onScreen = false;  // judged on the screen's log (the watcher's), not on the host's own reads
    bool sampled = true;    // on the screen: a sample says what the screen showed as the call began
    std::string uncovered;  // not sampled: why the screen log does not cover the call, when it knows
    Decoded decoded;     // the code seen
    double holdMs = 0;   // how long the code seen stayed up
    double afterMs = 0;  // on the screen: how long after the call began the code appeared
    bool stillShown = false;  // on the screen: the code was still there once the screen had settled
    double callMs = 0;   // how long the call took
    // On the screen: how far its times may be off, one frame of the input its
    // log was read from; 0 for a screen sampled about every millisecond.
    double resolutionMs = 0;
    // On the screen: the watch could not read it for a time within the
    // call's, from and to (ms from the call's start), and why.
    bool unread = false;
    double unreadFromMs = 0, unreadToMs = 0;
    std::string unreadWhy;
    bool restored = true;  // the band as before the call; in the host's reads of a popup, the popup gone
    // Not restored: whose pixels the band held after the call, when its rows
    // were read (band_holder.h's BandAfterText), said with the failure.
    std::string bandAfter;
    bool queueValueCleared = false;
    std::string inHost;  // what the host's own reads saw, told only when what was shown failed
};

// Empty when the call did what was expected; otherwise what went wrong. A
// code not seen on a screen that could not be read for a time in the call
// is said to be unread, never to have missed the screen.
std::string Judge(const Expectation& expected, const Observation& observed);
// "the screen could not be read from X to Y ms (why)", of an observation
// with an unread time.
std::string UnreadText(const Observation& observed);

// How long after a call's end the screen is given to settle before the call
// is judged: what the call painted and put back has reached the screen, and
// the watcher has seen it, by then. k2vhost keeps drawing for this long after
// each of its own calls, and the report on a traced host gives each call as
// long.
enum : int { ScreenSettlesMs = 100 };

// How far a measured hold may stray from the hold time: the watcher samples
// every few milliseconds and may be scheduled late, but 500 ms against
// 1500 ms is never mistaken. A log read from frames knows a hold only to
// within a frame more: a code seen in k frames was there for more than k - 1
// and less than k + 1, so a hold fails only when it is off by more than
// these and a frame.
enum : int { HoldShortBy = 100, HoldLongBy = 500 };
// How long after the call began a code may take to reach the screen. A
// code that comes late also goes late, so its time on the screen does not
// show it. Under Wine, with its 3D renderer on a software OpenGL, a surface
// code shows 20 to 90 ms after it was painted, a popup's within a few. A
// frame shows a code that came at any time since the frame before it, so a
// delay read from frames fails only when it is later than this by a frame.
enum : int { AppearsWithin = 200 };
