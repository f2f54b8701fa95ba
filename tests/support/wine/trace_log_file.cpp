/*
 * Prepares a log place for the tracing copy and reads back what the copy wrote there. A test calls
 * UseFreshTraceLog first and hands the path it returns to TraceLogLines or ReadTraceLogAt. Both
 * read the whole file anew on each call and split it with the same line splitter, so nothing is
 * cached between reads.
 */
#include "trace_log_file.h"

#include <windows.h>

#include <ctype.h>

#include "model/host_exports.h"

namespace {

// A missing file and an empty one both give empty text; only `found` tells them apart.
std::string TraceLogText(const std::wstring& path, bool* found)
{
    // The copy may still hold it open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    *found = file != INVALID_HANDLE_VALUE;
    std::string text;
    if (!*found)
        return text;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        text.append(chunk, read);
    CloseHandle(file);
    return text;
}

// Blank lines are kept, so that entry i stays line i + 1 of the file: "a\r\n\r\nb" gives "a", ""
// and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();  // a line cut short shows as one without its end
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::wstring UseFreshTraceLog(const std::string& tag)
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring name;
    // The cast matters because isalnum is undefined for negative values. The tag "Calls/0" becomes
    // "Calls_0", so tags that differ only in such characters share one file.
    for (char c : tag)
        name += isalnum(static_cast<unsigned char>(c)) ? wchar_t(c) : L'_';
    const std::wstring path =
        std::wstring(temp) + L"k2v-trace-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name + L".csv";
    DeleteFileW(path.c_str());
    SetEnvironmentVariableW(L"K2V_TRACE_LOG", path.c_str());
    return path;
}

std::vector<std::string> TraceLogLines(const std::wstring& path)
{
    bool found = false;
    return Lines(TraceLogText(path, &found));
}

bool ReadTraceLogAt(const std::wstring& path, TraceLog* trace, std::string* error)
{
    bool found = false;
    const std::string text = TraceLogText(path, &found);
    if (!found) {
        *error = "no trace log";
        return false;
    }
    if (!ReadTraceText(text, trace, error))
        return false;
    if (trace->lastLineUnfinished) {
        *error = "the trace's last line is unfinished";
        return false;
    }
    const std::vector<std::string> lines = Lines(text);
    for (const TracedCall& call : trace->calls) {
        const std::string again = TraceCallLine(call);
        const std::string& written = lines[size_t(call.line) - 1];
        // Lines took the line end off, while the writer's text has it, so it is put back for the
        // comparison.
        if (again != written + "\r\n") {
            *error = "trace line " + std::to_string(call.line) + ": '" + written + "' reads back as '" +
                     again.substr(0, again.size() - 2) + "'";
            return false;
        }
    }
    return true;
}

std::string ExportOf(const TracedCall& call)
{
    return HostExports[call.exportId].name;
}

// Keeps the calls in their order; a name no call has gives an empty list.
std::vector<TracedCall> TracedCallsOf(const std::vector<TracedCall>& calls, const char* exportName)
{
    std::vector<TracedCall> ofTheExport;
    for (const TracedCall& call : calls)
        if (ExportOf(call) == exportName)
            ofTheExport.push_back(call);
    return ofTheExport;
}
