/*
 * Turns what a call was due and what was observed of it into one line of reasons, empty when
 * nothing went wrong. Judge gathers the faults of the picture apart from those of the result, the
 * call's length and the queue value, then joins them with "; ". A screen with no sample from
 * before the call ends the verdict early, since the later checks would have nothing to compare
 * with.
 */
#include "judge/expectations.h"

#include <stdio.h>

#include "model/result_names.h"

namespace {

// For an unreadable band, sizeof counts the closing null, so 11 characters are dropped: the ten of
// "unreadable" and the one after them. DecodedText must therefore start with that word and a
// separator.
std::string Described(const Decoded& seen)
{
    if (seen.code == SeenUnknown)
        return "an unknown code (" + seen.colours + ")";
    // Its reason, after the factor its edges give where they give one.
    if (seen.code == SeenUnreadable)
        return "an unreadable band (" + DecodedText(seen).substr(sizeof("unreadable")) + ")";
    return SeenCodeName(seen.code);
}

// A time read from frames is said with the frame it is known to within.
std::string WithinAFrame(double frameMs)
{
    if (frameMs <= 0)
        return "";
    char text[48];
    snprintf(text, sizeof(text), " (to within a frame, %.1f ms)", frameMs);
    return text;
}

// An empty reason adds nothing, so callers may pass one without testing it first.
void Add(std::string* reasons, const std::string& reason)
{
    if (!reason.empty())
        *reasons += (reasons->empty() ? "" : "; ") + reason;
}

}  // namespace

std::string UnreadText(const Observation& observed)
{
    char text[96];
    snprintf(text, sizeof(text), "the screen could not be read from %.0f to %.0f ms", observed.unreadFromMs,
             observed.unreadToMs);
    return text + (observed.unreadWhy.empty() ? "" : " (" + observed.unreadWhy + ")");
}

std::string Judge(const Expectation& expected, const Observation& observed)
{
    std::string reasons, shown;  // shown: what is wrong with what was shown
    if (observed.result != expected.result && observed.result != expected.alsoAccepted)
        Add(&reasons, "returned " + ResultName(observed.result) + ", expected " + ResultName(expected.result));
    // A wrong result found above is still reported, but the picture, the call's length and the
    // queue value are not judged.
    if (!observed.sampled) {
        if (observed.unread)
            Add(&reasons, UnreadText(observed));
        else
            Add(&reasons, observed.uncovered.empty() ? "the screen log has no sample from before the call"
                                                     : observed.uncovered);
        return reasons;
    }
    // An unread time counts only when no code was seen at all; a wrong code is reported as such
    // even if part of the call was unread.
    if (observed.decoded.code != expected.code) {
        if (observed.onScreen && observed.decoded.code == SeenNothing && observed.unread)
            Add(&shown, UnreadText(observed));
        else if (observed.onScreen && observed.decoded.code == SeenNothing)
            Add(&shown, std::string(SeenCodeName(expected.code)) + " never reached the screen");
        else if (observed.decoded.code == SeenStretched && observed.decoded.stretchedCode == expected.code)
            Add(&shown, StretchDiagnosis(observed.decoded));
        else if (observed.decoded.code == SeenStretched)
            Add(&shown, "expected " + std::string(SeenCodeName(expected.code)) + ", showed " +
                            StretchDiagnosis(observed.decoded));
        else
            Add(&shown, "showed " + Described(observed.decoded) + ", expected " + SeenCodeName(expected.code));
    } else if (expected.code != SeenNothing) {
        // With 1500 ms due and no frame, holds from 1400 to 2000 ms pass; with a 40 ms frame,
        // those from 1360 to 2040 ms do.
        const double hold = expected.holdMs, frame = observed.resolutionMs;
        const std::string withinAFrame = WithinAFrame(frame);
        char text[128];
        snprintf(text, sizeof(text), "held the code %.0f ms%s, expected %u ms", observed.holdMs, withinAFrame.c_str(),
                 expected.holdMs);
        if (observed.holdMs + frame < hold - HoldShortBy || observed.holdMs - frame > hold + HoldLongBy)
            Add(&shown, text);
        snprintf(text, sizeof(text), "reached the screen %.0f ms%s after the call began", observed.afterMs,
                 withinAFrame.c_str());
        if (observed.onScreen && observed.afterMs - frame > AppearsWithin)
            Add(&shown, text);
    }
    if (!observed.restored) {
        const std::string held = observed.bandAfter.empty() ? "" : " (" + observed.bandAfter + ")";
        if (!observed.onScreen)
            Add(&shown, expected.place == InWindow ? "popup window still open" : "band not restored" + held);
        else
            Add(&shown, (observed.stillShown ? "band not restored: the code stayed on the screen"
                                             : "band not restored") + held);
    }
    // The host's reads are attached to a fault of the picture only, so they can never cause a
    // failure alone.
    if (!shown.empty() && !observed.inHost.empty())
        shown += " (in the host: " + observed.inHost + ")";
    Add(&reasons, shown);
    // Checked only when the due code was seen. The hold becomes a double before 1 is taken off, so
    // a hold of 0 gives -1 and does not wrap round.
    if (expected.code != SeenNothing && observed.decoded.code == expected.code &&
        observed.callMs < double(expected.holdMs) - 1) {
        char text[96];
        snprintf(text, sizeof(text), "returned after %.0f ms, before its %u ms hold", observed.callMs, expected.holdMs);
        Add(&reasons, text);
    }
    if (expected.clearsQueueValue && !observed.queueValueCleared)
        Add(&reasons, "queue value not cleared");
    return reasons;
}
