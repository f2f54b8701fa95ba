#pragma once
// The tracing copy's log as the tests find it: one place per test program
// and test, its lines as they stand, and the calls as the report reads them
// (judge/trace_log.h). Every read also writes each call again with the
// copy's own writer and checks that it gives back the line the copy wrote,
// so that each run of the copy checks that the reader reads what it writes.
#include <string>
#include <vector>

#include "model/trace_log.h"

// A log place in %TEMP% of this program's own, the old file removed, and
// named to the copy by K2V_TRACE_LOG.
std::wstring UseFreshTraceLog(const std::string& tag);
// Every line, line ends taken off; empty when there is no file.
std::vector<std::string> TraceLogLines(const std::wstring& path);
// False, with why, when the reader cannot read the log, a call's line does
// not read back as written or the last line is unfinished: the copy has
// finished every call by the time a test reads it.
bool ReadTraceLogAt(const std::wstring& path, TraceLog* trace, std::string* error);

// The call's export by name, and the calls of one export.
std::string ExportOf(const TracedCall& call);
std::vector<TracedCall> TracedCallsOf(const std::vector<TracedCall>& calls, const char* exportName);
