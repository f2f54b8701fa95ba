#pragma once
// The screen tests' host as an integrator's own host, traced: in a folder
// of its own that holds the tracing copy as K2VXJQ_DD.dll and the plug-in
// as K2VXJQ_DD.real.dll (K2V_SCREEN_HOST, K2V_TRACING_COPY and K2V_PLUGIN
// name them), so that the copy writes K2VXJQ_DD.trace.csv beside the host;
// and `k2vhost report` (K2V_K2VHOST) on that trace and a screen log.
#include <string>
#include <vector>

#include "judge/run_rows.h"

bool CopyFile(const std::string& from, const std::string& to);

// The host's path in `dir`, or empty when the files could not be copied.
std::string PlaceTracedHost(const std::string& dir);
std::string TraceOfTracedHost(const std::string& dir);

struct HostReport {
    int exit = -1;
    std::string text;               // its output and errors, without carriage returns
    std::vector<RunRow> rows;       // as it wrote them beside its picture, one per traced call
    std::string rowsError;          // why they could not be read, when they could not
};

// `k2vhost report TRACE LOG [ARG...]`, its output into `outPath` and its
// errors beside it; without `--picture` among the arguments k2vhost draws
// its timeline, and writes its rows, into out/report/ of the working
// directory.
HostReport ReportOnTrace(const std::string& trace, const std::string& log, const std::vector<std::string>& args,
                          const std::string& outPath);
