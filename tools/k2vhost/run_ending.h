#pragma once
// How a run ends, k2vhost's own or the report on a traced host's: the bands
// filled from the screen's snapshots, the timeline written, the count of
// calls as expected printed, and the exit status.
#include <string>

#include "cable/screen_log.h"
#include "judge/run_table.h"

struct RunEnding {
    std::string program;        // for its messages: "k2vhost", "k2vhost report"
    std::string snapshotsPath;  // the watcher's snapshots, or empty
    std::string picturePath;
    std::string title;          // over the timeline
    int calls = 0, failures = 0;
};

// 0 when no call failed, 1 when one did, 2 when the picture cannot be written.
int EndRun(const RunEnding& ending, const ScreenLog& screen, RunBands* bands);
