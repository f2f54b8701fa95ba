#pragma once
// A run's rows as data: what k2vhost writes beside its picture (rows.json)
// for the programs that read its results, k2vhost check first. One row a
// call with every column of the printed table, the code seen in full, the
// code due and the verdict's problems. The printed table is for people and
// is made from the same rows (run_table.h); nothing reads it back.
#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"
#include "judge/expectations.h"

// The file's name, beside the run's picture; its format and version, its
// first fields.
extern const char RunRowsFileName[];
extern const char RunRowsFormat[];
enum : int { RunRowsVersion = 1 };

struct RunRow {
    double atMs = 0;  // from the run's first call
    int exportId = -1;
    uint32_t slot = 0;
    int32_t result = 0;
    SeenCode due = SeenNothing;
    Decoded seen;
    double afterMs = -1, holdMs = -1;  // negative: not shown
    bool stillShown = false;
    bool restored = true;
    std::string problems;  // empty when the call did what was due
    std::string note;      // on a row as expected, where it is told: why nothing was due
};

// Where the run is, written with its rows before each of its steps, so that
// a run that crashed or hung says in whose step it ended: one of k2vhost's
// own (its set-up, drawing its picture, its own read of a surface, reading
// its watcher's log) or the plug-in's call.
enum StepAt { StepBefore, StepIn, StepAfter, StepAtCount };
struct RunStep {
    std::string doing;          // one of its own: "its own read of the front buffer"; empty in the plug-in's call
    int exportId = -1;          // the call it is before, in or after; -1 while none is
    StepAt at = StepBefore;     // StepIn: the plug-in's call itself
    bool pluginCalled = false;  // the plug-in was called in this run, before this step
};

// Where a run that ended in the step ended: "in K2V_DDPostStart" for the
// plug-in's call, "in its own read of the front buffer, before
// K2V_DDPostInitialize" for one of its own.
std::string StepText(const RunStep& step);

// "ok" when there are no problems, otherwise "FAIL: " and them.
std::string Verdict(const std::string& problems);

// The row of a call as it was judged: the times the table shows, and only
// those (a delay is shown only on the screen, neither for no code).
RunRow RowOfCall(double atMs, int exportId, uint32_t slot, const Expectation& expected, const Observation& observed,
                 const std::string& problems);

std::string RunRowsJson(const std::vector<RunRow>& rows, const RunStep& step = RunStep());
// False, with what is wrong, when the text is no rows file of this version or
// a row is not as the writer writes one. `step`, when given, is where the
// run was when it wrote them.
bool ReadRunRowsJson(const std::string& text, std::vector<RunRow>* rows, std::string* error,
                     RunStep* step = nullptr);
