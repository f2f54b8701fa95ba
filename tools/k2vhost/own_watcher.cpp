#include "own_watcher.h"

#include <stdio.h>

#include "support/text_file.h"
#include "support/win32/folders.h"
#include "support/win32/child_process.h"

namespace {

enum : DWORD {
    // From CreateProcess to the first sample in the log: the start of a
    // process and its first read of the screen, with room for a busy machine.
    FirstSampleWithinMs = 10000,
    PollEveryMs = 10,
    // From the stop event to the end of the process, its summary written.
    StopsWithinMs = 5000,
};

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

std::string WatchArguments(const OwnWatcher& watcher, const std::string& stopEventName)
{
    return "watch --log " + Quoted(FullPath(watcher.logPath)) + " --snapshots " +
           Quoted(FullPath(watcher.snapshotsPath)) + " --ready " + Quoted(FullPath(watcher.readyPath)) +
           " --stop-event " + stopEventName;
}

// Its console output and errors into a file of their own.
bool Launch(const std::string& stopEventName, OwnWatcher* watcher, std::string* error)
{
    ScopedHandle console;
    return OpenInheritedFile(watcher->consolePath, &console, error) &&
           StartInJob(ThisProgram(), WatchArguments(*watcher, stopEventName), console.handle, console.handle,
                      "its watcher, k2vhost watch", &watcher->job, &watcher->process, &watcher->processId, error);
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
    return MakeStopEvent(&stopEventName, watcher, error) && Launch(stopEventName, watcher, error) &&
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
