#pragma once
// A small timing harness for the benchmarks that run under Wine, where no
// benchmark library is at hand. The plug-in's side of a row and its baseline
// are sampled alternately in one run (AB, BA, AB, ...), so that whatever else
// loads the machine falls on both; the row is printed as one JSON line on
// standard output, with each side's median time per call and every sample's,
// the two sides' samples paired by block for bench/report.py's interval.
#include <stdint.h>

// Runs calls back-to-back; reports a failed call through BenchFailed.
typedef void (*Workload)(void* context, int calls);

struct Comparison {
    const char* group;
    const char* name;
    double target;        // the highest ratio that meets the row's promise
    Workload plugin;
    Workload baseline;
    void* context;
    int samples;          // per side
    int callsPerSample;
    // When not 0 the plug-in's call holds for this long, and the baseline is
    // the same steps with a hold of 0: the ratio is the call over the hold
    // plus the baseline.
    uint32_t holdMs;
    // When set, the row is judged on the time the plug-in's side adds to the
    // baseline's call, in microseconds, and the target is in microseconds.
    bool onAddedTime;
    // "aa" for the bench's own row of the baseline's steps against themselves.
    const char* check = "";
};

// --smoke: every workload runs once, one call per side, and nothing is
// printed as a measurement; script/test runs the programs so. False when
// the program is to exit with *status (after --help, or a bad command line).
bool ReadBenchArguments(const char* program, int argc, char** argv, int* status);

void Compare(const Comparison& comparison);

void BenchFailed(const char* what);
// 0 when every call succeeded, 1 otherwise: the programs' exit code.
int BenchExitCode();
