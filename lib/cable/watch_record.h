#pragma once
// What a watch keeps of a long look at the top of the screen: every change
// of the code seen, how long each code stayed, a summary per code and whether
// the samples came often enough to time a code to within a frame. The
// sampling loop (screen_sampling.h) keeps it for every watch, k2vhost watch's
// and the screen watcher's (k2v_screen_watch) alike, and closes the screen
// log with its summary; k2vhost watch prints its lines as well. Plain code,
// fed with decoded samples and their times, so that it builds and is tested
// in both trees.
#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"
#include "cable/screen_log.h"

// One frame at 60 Hz: a code timed between samples further apart than this
// may be off by more than a frame.
enum : int64_t { FrameUs = 16667 };

struct WatchChange {
    int64_t atUs = 0;  // Unix microseconds of the first sample that showed `seen`
    Decoded seen;
    bool first = false;             // the watch's first sample; nothing came before it
    Decoded previous;
    int64_t previousUs = 0;         // how long `previous` stayed, up to this sample
    bool previousFromStart = false; // `previous` was already there when the watch began
    int64_t gapUs = 0;              // since the sample before: the change came at most this much earlier
};

struct CodeSummary {
    Decoded code;
    uint32_t count = 0;    // times it came on the screen
    uint32_t untimed = 0;  // of those, the ones already there at the start or still there at the end
    int64_t shortestUs = 0, longestUs = 0;  // over the timed ones
};

struct WatchRecord {
    uint64_t samples = 0;
    int64_t firstUs = 0, lastUs = 0;
    int64_t longestGapUs = 0;
    Decoded current;
    int64_t currentSinceUs = 0;
    bool currentFromStart = false;
    bool finished = false;
    std::vector<CodeSummary> codes;  // in the order first seen; "nothing" is not a code
};

// Adds one sample, taken at `atUs`. True, with `change` filled in, when it
// shows something other than the sample before (always for the first one).
bool RecordSample(WatchRecord* record, int64_t atUs, const Decoded& seen, WatchChange* change);
// Ends the watch at its last sample: a code still on the screen is counted
// but not timed.
void FinishRecord(WatchRecord* record);

// The console's lines. Times are given from the watch's first sample.
std::string ChangeLine(const WatchChange& change, int64_t startUs);
std::string SummaryText(const WatchRecord& record);
// How many samples a second came and whether that is enough, said plainly.
std::string RateVerdict(const WatchRecord& record);
bool TimesWithinAFrame(const WatchRecord& record);
// The same of a log's closing line on the sampling, for a watch read back
// from its log.
bool TimesWithinAFrame(const ScreenLogSummary& summary);
double SamplesPerSecond(const WatchRecord& record);
