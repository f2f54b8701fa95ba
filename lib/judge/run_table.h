#pragma once
// The table of a run and the bands of its picture: one row and one label a
// call. k2vhost's own run and the report on a host's trace print the same.
#include <stdint.h>

#include <string>
#include <vector>

#include "judge/expectations.h"
#include "judge/run_rows.h"
#include "judge/screen_call.h"
#include "judge/timeline.h"

// The columns' titles; then a call's row: its time from the run's first
// call, the export and the slot, the result, the code seen with its delay
// and its time on the screen, whether the band came back, and the verdict.
std::string TableHeader();
std::string TableRow(const RunRow& row);

// What a screen log showed during a call, as the call's observation: the
// screen's (the watcher's log), or the host's own reads of its surface or
// popup sampled as one. Both are judged alike; only what the verdict says
// of the screen, and the code's delay, which only the screen's log can
// tell, are the screen's alone.
enum LogOf { LogOfTheScreen, LogOfTheHostsReads };
void TakeScreenCall(const ScreenCall& shown, LogOf log, Observation* observed);

// The label over a call's band in the picture.
std::string BandLabel(double atMs, int exportId, uint32_t slot, const Expectation& expected,
                      const Observation& observed, const std::string& problems);
// The label of the band a call left on the screen when it was not put back.
extern const char NotRestoredLabel[];

// The picture's bands; those the screen showed are filled from the
// watcher's snapshots once the run is over.
struct PendingSnapshot {
    size_t band, snapshot;
};
struct RunBands {
    std::vector<TimelineBand> bands;
    std::vector<PendingSnapshot> pending;
};

// A call judged on the screen: the code's band as the screen showed it, its
// label alone when a code was due and none showed, and the band as the call
// left it when it was not put back.
void AddScreenBands(const std::string& label, const Expectation& expected, const Observation& observed,
                    const ScreenCall& shown, RunBands* bands);
// Bands whose snapshot the file does not hold keep their label alone.
void FillFromSnapshots(const std::string& path, const ScreenLog& log, RunBands* bands);
// The same from snapshots kept in memory (screen_sampling.h), for a log
// kept with them; the bands filled are no longer pending.
void FillFromKeptSnapshots(const std::vector<Rgb>& kept, const ScreenLog& log, RunBands* bands);
