#pragma once
// k2vhost's own watcher: `k2vhost watch` (watch_mode.h), started again from
// k2vhost.exe in a process of its own, so that the host's thread, held in
// each painting call for the whole hold, cannot hold up its sampling. It is
// held in a job object that ends every process in it when the job's last
// handle closes: a k2vhost that is killed leaves no watcher behind. It
// writes its screen log and snapshots into a folder (beside the picture),
// where the run reads them as it reads the Linux watcher's, its console's
// lines beside them, and it stops when the named event it was given is set.
#include <windows.h>

#include <string>

#include "support/win32/scoped_objects.h"

struct OwnWatcher {
    std::string logPath, snapshotsPath, readyPath, consolePath;
    DWORD processId = 0;
    // Its job last: closing the job's handle ends the watcher.
    ScopedHandle job, stopEvent, process;
};

// Starts it writing into `folder` ("" for the current one, else ending in a
// slash) and waits for its first sample. False, with the reason, when it
// cannot start or stops before its first sample; whatever started is ended.
bool StartOwnWatcher(const std::string& folder, OwnWatcher* watcher, std::string* error);

// True while it runs; false, with how it ended, once it no longer does.
bool OwnWatcherRuns(const OwnWatcher& watcher, std::string* error);

// Asks it to stop and waits for it to end, its log then whole. False, with
// the reason, when it had already ended, ended with a failure, or did not
// stop in time and was ended.
bool StopOwnWatcher(OwnWatcher* watcher, std::string* error);

// "its watcher (k2vhost watch, process N)", for what k2vhost says of it.
std::string OwnWatcherName(const OwnWatcher& watcher);
