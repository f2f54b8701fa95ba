// The trace log, a CSV file of one line a call. Its place: K2V_TRACE_LOG
// (a full path) when set, otherwise K2VXJQ_DD.trace.csv beside the copy,
// or, where that cannot be made, K2VXJQ_DD.trace.<pid>.csv in %TEMP%.
//
//   # K2VXJQ_DD trace <version> pid <pid> real <real DLL> clock unix-us
//   start_us,duration_us,thread,export,slot,args,target,format,display,result,warnings
//
// Each line goes out in one WriteFile under the lock, so threads never mix
// their lines, and nothing is buffered in the process: a host that is
// killed leaves every line it finished.
#include <stdio.h>

#include <vector>

#include "tracing_copy.h"

namespace {

const char Header[] = "start_us,duration_us,thread,export,slot,args,target,format,display,result,warnings\r\n";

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

void Write(const std::string& text)
{
    WriteTraceLine(text.data(), text.size());
}

}  // namespace

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], bytes, nullptr, nullptr);
    return out;
}

std::string FieldText(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c == ',')
            c = ' ';
        else if (c == '"')
            c = '\'';
        else if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

void Announce(const std::string& text)
{
    const std::string said = "K2VXJQ_DD trace: " + text + "\n";
    const int chars = MultiByteToWideChar(CP_UTF8, 0, said.c_str(), -1, nullptr, 0);
    std::wstring wide(chars, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, said.c_str(), -1, &wide[0], chars);
    OutputDebugStringW(wide.c_str());
}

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
    char first[160];
    snprintf(first, sizeof(first), "# K2VXJQ_DD trace %s pid %lu real ", K2V_VERSION,
             static_cast<unsigned long>(GetCurrentProcessId()));
    Write(first + std::string(real.path) + " clock unix-us\r\n");
    Write(Header);
    if (!real.available)
        Write("# " + std::string(real.reason) + "\r\n");
}

void WriteTraceLine(const char* line, size_t length)
{
    AcquireSRWLockExclusive(&writing);
    DWORD written = 0;
    const bool wrote = logFile != INVALID_HANDLE_VALUE &&
                       WriteFile(logFile, line, static_cast<DWORD>(length), &written, nullptr) && written == length;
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
