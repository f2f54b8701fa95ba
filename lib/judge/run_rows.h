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

// "ok" when there are no problems, otherwise "FAIL: " and them.
std::string Verdict(const std::string& problems);

// The row of a call as it was judged: the times the table shows, and only
// those (a delay is shown only on the screen, neither for no code).
RunRow RowOfCall(double atMs, int exportId, uint32_t slot, const Expectation& expected, const Observation& observed,
                 const std::string& problems);

std::string RunRowsJson(const std::vector<RunRow>& rows);
// False, with what is wrong, when the text is no rows file of this version or
// a row is not as the writer writes one.
bool ReadRunRowsJson(const std::string& text, std::vector<RunRow>* rows, std::string* error);
