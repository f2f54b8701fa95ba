#pragma once
// Plays a scenario on the host's display, prints one table row per call with
// its verdict, and writes the timeline picture.
#include <string>
#include <vector>

#include "host_display.h"
#include "host_plugin.h"
#include "judge/scenario.h"

struct RunOptions {
    std::string dllPath;
    std::string picturePath;
    HostLayout layout = LayoutFullscreen;
    // The screen watcher's log and snapshots; without a log the host judges
    // each call on its own reads.
    std::string screenLog;
    std::string screenSnapshots;
};

// 0 when every verdict passed, 1 when one failed, 2 when the run could not
// be made.
int RunScenario(const HostPlugin& plugin, const std::vector<ScenarioCall>& calls, const RunOptions& options);
