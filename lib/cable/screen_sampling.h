#pragma once
// The watch itself, the same on both systems and for k2vhost's own reads:
// sample the top rows of a screen through a ScreenSource, decode each
// change, write every change of the rows to the screen log (screen_log.h),
// in a file or in memory, and keep the record of every change of the code
// (watch_record.h), until the time is up, the source has no more rows or
// the caller asks it to stop.
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "cable/screen_log.h"
#include "cable/screen_source.h"
#include "cable/watch_record.h"

struct SamplingOptions {
    std::string program, display;  // named in the log's header
    const WatchedInput* input = nullptr;  // or, for an FFmpeg input, this input in place of the display,
                                          // its band read as the cable's (BandPlace)
    uint32_t rows = StretchedCodeRows;
    double seconds = 0;            // 0: until stopRequested says so
    int64_t minimumGapUs = 0;      // the least time between two samples; 0: as often as the screen answers
    bool (*stopRequested)(void* context) = nullptr;  // asked before each sample
    FILE* log = nullptr;           // the screen log, or null
    FILE* snapshots = nullptr;     // each logged change's rows as raw RGB, or null
    // The same log read back as it is written, and the same snapshots, kept
    // in memory; or null.
    ScreenLog* memoryLog = nullptr;
    std::vector<Rgb>* memorySnapshots = nullptr;
    std::string ready;             // a file made once the first sample is logged, or empty
    // Called at every change of the code, the first sample's included, once
    // its line is in the log.
    void (*onChange)(const WatchChange& change, int64_t firstUs, void* context) = nullptr;
    void* context = nullptr;  // for stopRequested and onChange
};

struct SamplingResult {
    WatchRecord record;     // finished
    uint64_t failedReads = 0;
    bool lost = false;      // the screen could no longer be read: the log has no summary
    bool ended = false;     // the source had no more rows (ScreenEnded)
    bool readyFailed = false;
};

SamplingResult SampleScreen(ScreenSource* source, const SamplingOptions& options);

// The log's closing line, from the record.
ScreenLogSummary SummaryOfRecord(const WatchRecord& record);
