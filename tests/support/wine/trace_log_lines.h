#pragma once
// The tracing copy's log, as the tests read it: one place per test program
// and test, and the lines split into their columns.
#include <string>
#include <vector>

enum TraceColumn { StartUs, DurationUs, Thread, Export, Slot, Args, Target, Format, Display, Result, Warnings,
                   TraceColumnCount };

// A log place in %TEMP% of this program's own, the old file removed, and
// named to the copy by K2V_TRACE_LOG.
std::wstring UseFreshTraceLog(const std::string& tag);
// Every line, line ends taken off; empty when there is no file.
std::vector<std::string> ReadTraceLog(const std::wstring& path);
// The call lines, each split at its commas.
std::vector<std::vector<std::string>> TracedCalls(const std::vector<std::string>& lines);
// The call lines of one export.
std::vector<std::vector<std::string>> TracedCallsOf(const std::vector<std::string>& lines, const char* exportName);
bool HasWarning(const std::vector<std::string>& call, const char* keyWord);
// A result as the log names it.
std::string LoggedResult(int result);
