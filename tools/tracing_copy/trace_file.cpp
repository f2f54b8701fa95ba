// The trace log's file. Its place: K2V_TRACE_LOG (a full path) when set,
// otherwise K2VXJQ_DD.trace.csv beside the copy, or, where that cannot be
// made, K2VXJQ_DD.trace.<pid>.csv in %TEMP%. Each line goes out in one
// WriteFile under the lock, so threads never mix their lines, and nothing is
// buffered in the process: a host that is killed leaves every line it
// finished.
#include <stdio.h>

#include <vector>

#include "tracing_copy.h"

namespace {

SRWLOCK writing = SRWLOCK_INIT;
HANDLE logFile = INVALID_HANDLE_VALUE;
bool failureSaid = false;

std::wstring Environment(const wchar_t* name)
{
    std::vector<wchar_t> value(4096);
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    return length > 0 && length < value.size() ? std::wstring(value.data(), length) : std::wstring();
}

// Made anew; others may read it while the host runs, but a second process
// writing to the same place gets a place of its own instead.
HANDLE Create(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

std::string ErrorNumber(DWORD error)
{
    char text[32];
    snprintf(text, sizeof(text), "error %lu", static_cast<unsigned long>(error));
    return text;
}

HANDLE CreateLog(std::wstring* path, std::string* why)
{
    const std::wstring named = Environment(L"K2V_TRACE_LOG");
    if (!named.empty()) {
        // The place the integrator asked for, or none: a log somewhere else
        // would be looked for in vain.
        *path = named;
        if (!IsFullPath(named)) {
            *why = "K2V_TRACE_LOG is not a full path";
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = Create(named);
        if (file == INVALID_HANDLE_VALUE)
            *why = ErrorNumber(GetLastError());
        return file;
    }
    *path = FolderOf(OwnModulePath(nullptr)) + L"K2VXJQ_DD.trace.csv";
    HANDLE file = Create(*path);
    if (file != INVALID_HANDLE_VALUE)
        return file;
    *why = ErrorNumber(GetLastError());
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(ARRAYSIZE(temp), temp);
    if (length == 0 || length > MAX_PATH)
        return INVALID_HANDLE_VALUE;
    *path = std::wstring(temp) + L"K2VXJQ_DD.trace." + std::to_wstring(GetCurrentProcessId()) + L".csv";
    file = Create(*path);
    if (file == INVALID_HANDLE_VALUE)
        *why += ", then " + ErrorNumber(GetLastError()) + " in %TEMP%";
    return file;
}

}  // namespace

void OpenTraceLog(const RealPlugin& real)
{
    std::wstring path;
    std::string why;
    HANDLE file = CreateLog(&path, &why);
    if (file == INVALID_HANDLE_VALUE) {
        failureSaid = true;
        Announce("cannot create the log " + Utf8(path) + " (" + why + "); the calls go on untraced");
        return;
    }
    AcquireSRWLockExclusive(&writing);
    logFile = file;
    ReleaseSRWLockExclusive(&writing);
    Announce("logging to " + Utf8(path));
    WriteTraceLine(TraceFirstLine(K2V_VERSION, GetCurrentProcessId(), real.path));
    WriteTraceLine(TraceColumnsLine());
    if (!real.available)
        WriteTraceLine(TraceNoteLine(real.reason));
}

void WriteTraceLine(const std::string& line)
{
    AcquireSRWLockExclusive(&writing);
    DWORD written = 0;
    const bool wrote = logFile != INVALID_HANDLE_VALUE &&
                       WriteFile(logFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                       written == line.size();
    const DWORD error = GetLastError();
    const bool sayIt = logFile != INVALID_HANDLE_VALUE && !wrote && !failureSaid;
    if (sayIt)
        failureSaid = true;
    ReleaseSRWLockExclusive(&writing);
    if (sayIt)
        Announce("cannot write to the log (" + ErrorNumber(error) + "); the calls go on, lines are lost");
}

void CloseTraceLog()
{
    AcquireSRWLockExclusive(&writing);
    if (logFile != INVALID_HANDLE_VALUE)
        CloseHandle(logFile);
    logFile = INVALID_HANDLE_VALUE;
    ReleaseSRWLockExclusive(&writing);
}
