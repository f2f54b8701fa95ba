/*
 * Reads a trace log as plain text columns, without parsing the values in them. UseFreshTraceLog
 * picks the path and must run before the copy opens its log. ReadTraceLog turns the file into
 * lines, TracedCalls turns those into fields, and TracedCallsOf and HasWarning look into the
 * fields by the TraceColumn positions. LoggedResult goes the other way and gives the text to
 * expect in the result column.
 */
#include "trace_log_lines.h"

#include <windows.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "K2VXJQ_DD.h"

std::wstring UseFreshTraceLog(const std::string& tag)
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring name;
    for (char c : tag)
        name += isalnum(static_cast<unsigned char>(c)) ? wchar_t(c) : L'_';
    // GetTempPathW ends its path with a backslash, so the name follows directly. The process id
    // keeps test programs running side by side apart, and the tag does so for tests within one
    // program.
    const std::wstring path =
        std::wstring(temp) + L"k2v-trace-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name + L".csv";
    DeleteFileW(path.c_str());
    // Set for this process, so code loaded into it and children started later with its environment
    // see it.
    SetEnvironmentVariableW(L"K2V_TRACE_LOG", path.c_str());
    return path;
}

std::vector<std::string> ReadTraceLog(const std::wstring& path)
{
    // The copy may still hold it open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<std::string> lines;
    if (file == INVALID_HANDLE_VALUE)
        return lines;
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        text.append(chunk, read);
    CloseHandle(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();  // a line cut short shows as one without its end
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        // For "a\r\nb" the first pass ends at 2, stores "a" and goes on at 3; the second stores
        // "b" and moves past the end.
        start = end + 1;
    }
    return lines;
}

std::vector<std::vector<std::string>> TracedCalls(const std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> calls;
    // The first two lines are passed over whatever they hold; after them, empty lines and those
    // starting with '#' are too.
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i][0] == '#')
            continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t comma = lines[i].find(',', start);
            // "a,,b" gives "a", "" and "b", so an empty column keeps its place. At the last field
            // comma is npos, and substr cuts the oversized length down to the rest of the line.
            fields.push_back(lines[i].substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        calls.push_back(fields);
    }
    return calls;
}

std::vector<std::vector<std::string>> TracedCallsOf(const std::vector<std::string>& lines, const char* exportName)
{
    std::vector<std::vector<std::string>> calls;
    // A line too short to have the column is left out rather than indexed past its end.
    for (const std::vector<std::string>& call : TracedCalls(lines))
        if (call.size() > Export && call[Export] == exportName)
            calls.push_back(call);
    return calls;
}

bool HasWarning(const std::vector<std::string>& call, const char* keyWord)
{
    if (call.size() <= Warnings)
        return false;
    const std::string& warnings = call[Warnings];
    for (size_t start = 0; start < warnings.size();) {
        // The key word has to begin a warning, not merely occur in one: in "slow; pitch 3",
        // "pitch" is found at 6, after the separator at 4, while "3" is not found.
        if (warnings.compare(start, strlen(keyWord), keyWord) == 0)
            return true;
        const size_t next = warnings.find("; ", start);
        if (next == std::string::npos)
            break;
        start = next + 2;
    }
    return false;
}

std::string LoggedResult(int result)
{
    switch (result) {
    case ResultOk: return "ResultOk";
    case ErrBadSlot: return "ErrBadSlot";
    case ErrTargetUnavailable: return "ErrTargetUnavailable";
    case ErrFourBitDepth: return "ErrFourBitDepth";
    default: {
        char hex[16];
        // The cast prints a negative result as its 32 bits, -2 as 0xFFFFFFFE; with the terminator
        // that takes 11 of the 16 bytes.
        snprintf(hex, sizeof(hex), "0x%08X", unsigned(result));
        return hex;
    }
    }
}
