#include "own_watcher.h"

#include <stdio.h>

#include <vector>

#include "cable/text_file.h"
#include "cable/win32/folders.h"

namespace {

enum : DWORD {
    // From CreateProcess to the first sample in the log: the start of a
    // process and its first read of the screen, with room for a busy machine.
    FirstSampleWithinMs = 10000,
    PollEveryMs = 10,
    // From the stop event to the end of the process, its summary written.
    StopsWithinMs = 5000,
};

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full) : path;
}

// `code` is read by the caller first, before anything else can change it.
std::string ErrorText(const std::string& what, DWORD code)
{
    return what + " (error " + std::to_string(code) + ")";
}

// The last thing the watch said of a failure ("k2vhost: cannot write ..."),
// from its console's lines, or "".
std::string WatchesOwnReason(const OwnWatcher& watcher)
{
    std::string text, reason;
    ReadWholeFile(watcher.consolePath, &text);
    for (size_t at = text.find("k2vhost: "); at != std::string::npos; at = text.find("k2vhost: ", at + 1))
        reason = text.substr(at, text.find_first_of("\r\n", at) - at);
    return reason.empty() ? "" : " (" + reason + ")";
}

// `when`: "before its first sample", say.
std::string HowItEnded(const OwnWatcher& watcher, const char* when)
{
    DWORD exitCode = 0;
    GetExitCodeProcess(watcher.process.handle, &exitCode);
    return OwnWatcherName(watcher) + " ended " + when + ", with exit code " + std::to_string(exitCode) +
           WatchesOwnReason(watcher);
}

bool MakeKillingJob(OwnWatcher* watcher, std::string* error)
{
    watcher->job.Reset(CreateJobObjectA(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (watcher->job.Held() &&
        SetInformationJobObject(watcher->job.handle, JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
        return true;
    const DWORD code = GetLastError();
    *error = ErrorText("cannot make a job object to hold its watcher in", code);
    return false;
}

// Named for this k2vhost, so that two runs side by side stop their own.
bool MakeStopEvent(std::string* name, OwnWatcher* watcher, std::string* error)
{
    *name = "Local\\k2vhost-watch-stop-" + std::to_string(GetCurrentProcessId());
    watcher->stopEvent.Reset(CreateEventA(nullptr, TRUE, FALSE, name->c_str()));
    if (watcher->stopEvent.Held())
        return true;
    const DWORD code = GetLastError();
    *error = ErrorText("cannot make the event " + *name + " to stop its watcher by", code);
    return false;
}

// The watch's console output and errors, into a file the child inherits.
bool OpenConsoleFile(const OwnWatcher& watcher, ScopedHandle* console, std::string* error)
{
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    console->Reset(CreateFileA(watcher.consolePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (console->Held())
        return true;
    const DWORD code = GetLastError();
    *error = ErrorText("cannot write " + watcher.consolePath, code);
    return false;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string WatchCommandLine(const std::string& program, const OwnWatcher& watcher, const std::string& stopEventName)
{
    return Quoted(program) + " watch --log " + Quoted(FullPath(watcher.logPath)) + " --snapshots " +
           Quoted(FullPath(watcher.snapshotsPath)) + " --ready " + Quoted(FullPath(watcher.readyPath)) +
           " --stop-event " + stopEventName;
}

// Started suspended, so that it is in the job before it runs.
bool Launch(const std::string& stopEventName, HANDLE console, OwnWatcher* watcher, std::string* error)
{
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string command = WatchCommandLine(program, *watcher, stopEventName);
    std::vector<char> commandLine(command.begin(), command.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = console;
    startup.hStdError = console;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &started)) {
        const DWORD code = GetLastError();
        *error = ErrorText("cannot start its watcher, k2vhost watch", code);
        return false;
    }
    watcher->process.Reset(started.hProcess);
    watcher->processId = started.dwProcessId;
    const ScopedHandle thread(started.hThread);
    if (!AssignProcessToJobObject(watcher->job.handle, watcher->process.handle)) {
        const DWORD code = GetLastError();
        *error = ErrorText("cannot hold " + OwnWatcherName(*watcher) + " in its job object", code);
        TerminateProcess(watcher->process.handle, 1);
        return false;
    }
    ResumeThread(thread.handle);
    return true;
}

bool WaitForFirstSample(OwnWatcher* watcher, std::string* error)
{
    for (DWORD waited = 0; waited < FirstSampleWithinMs; waited += PollEveryMs) {
        if (GetFileAttributesA(watcher->readyPath.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        if (WaitForSingleObject(watcher->process.handle, PollEveryMs) == WAIT_OBJECT_0) {
            *error = HowItEnded(*watcher, "before its first sample");
            return false;
        }
    }
    TerminateProcess(watcher->process.handle, 1);
    *error = OwnWatcherName(*watcher) + " had no first sample after " + std::to_string(FirstSampleWithinMs / 1000) +
             " s and was ended";
    return false;
}

}  // namespace

std::string OwnWatcherName(const OwnWatcher& watcher)
{
    return "its watcher (k2vhost watch, process " + std::to_string(watcher.processId) + ")";
}

bool StartOwnWatcher(const std::string& folder, OwnWatcher* watcher, std::string* error)
{
    watcher->logPath = folder + "screen.log";
    watcher->snapshotsPath = folder + "screen.rgb";
    watcher->readyPath = folder + "screen.log.ready";
    watcher->consolePath = folder + "watch.txt";
    MakeFoldersFor(watcher->logPath);
    // A ready file left by an earlier run would say this one had sampled.
    DeleteFileA(watcher->readyPath.c_str());
    std::string stopEventName;
    ScopedHandle console;
    return MakeKillingJob(watcher, error) && MakeStopEvent(&stopEventName, watcher, error) &&
           OpenConsoleFile(*watcher, &console, error) && Launch(stopEventName, console.handle, watcher, error) &&
           WaitForFirstSample(watcher, error);
}

bool OwnWatcherRuns(const OwnWatcher& watcher, std::string* error)
{
    if (WaitForSingleObject(watcher.process.handle, 0) == WAIT_TIMEOUT)
        return true;
    *error = HowItEnded(watcher, "before it was asked to stop");
    return false;
}

bool StopOwnWatcher(OwnWatcher* watcher, std::string* error)
{
    if (!OwnWatcherRuns(*watcher, error))
        return false;
    SetEvent(watcher->stopEvent.handle);
    const bool stopped = WaitForSingleObject(watcher->process.handle, StopsWithinMs) == WAIT_OBJECT_0;
    if (!stopped) {
        TerminateProcess(watcher->process.handle, 1);
        WaitForSingleObject(watcher->process.handle, StopsWithinMs);
        *error = OwnWatcherName(*watcher) + " did not stop within " + std::to_string(StopsWithinMs / 1000) +
                 " s of being asked and was ended";
    }
    DeleteFileA(watcher->readyPath.c_str());
    DWORD exitCode = 0;
    GetExitCodeProcess(watcher->process.handle, &exitCode);
    if (stopped && exitCode != 0)
        *error = HowItEnded(*watcher, "when it was asked to stop");
    return stopped && exitCode == 0;
}
