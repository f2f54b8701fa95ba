#pragma once
// One arrangement of k2vhost check: k2vhost.exe started again in a process
// of its own on a short scenario, held in a job object that ends it when the
// job's last handle closes, so that nothing of it (its window, its display
// mode, its watcher) outlives its row, and a crash in it is that row's
// cause alone. A Ctrl+C at the check's console ends the run as well.
#include <windows.h>

#include <string>
#include <vector>

#include "judge/check_table.h"

typedef ArrangementRun CheckRunResult;

// Runs `k2vhost.exe ARGUMENTS`, its standard output and error written into
// `folder` (out.txt, err.txt), and reads the rows it wrote there as data
// (`rowsFile`, beside its picture). False, with the
// reason, when it cannot be started at all.
bool RunCheckArrangement(const std::string& arguments, const std::string& folder, const char* rowsFile,
                         CheckRunResult* result, std::string* error);

// From here on a Ctrl+C or Ctrl+Break at the console interrupts the check
// instead of ending it at once, so that it ends the arrangement's run and
// says so before it goes.
void CatchInterruption();
bool WasInterrupted();

enum : DWORD {
    // How long an arrangement's run may take before it is ended.
    ArrangementEndsWithinMs = ArrangementEndsWithinS * 1000,
    // An interrupted run's own end: on the same console it had the Ctrl+C
    // too, and ends as a k2vhost alone would; one still running is ended.
    InterruptedRunEndsWithinMs = 2000,
};
