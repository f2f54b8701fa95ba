#pragma once
// Plays a scenario on the host's display, prints one table row per call with
// its verdict, writes the rows as data beside the picture (rows.json, as
// each call is judged) and then the timeline picture.
#include <string>
#include <vector>

#include "host_display.h"
#include "host/host_plugin.h"
#include "model/scenario.h"

// How a run judges its calls: on the screen, as a watcher logs it, or, only
// when asked, on the host's own reads of its surface and the popup.
enum Judging { JudgedOnHostReads, JudgedOnScreen };

struct RunOptions {
    std::string dllPath;
    std::string picturePath;
    Arrangement layout = ArrangedExclusive;
    Judging judging = JudgedOnScreen;
    // The log and snapshots of a watcher that runs beside k2vhost (the Linux
    // screen watcher's); without a log a run judged on the screen starts its
    // own watcher (own_watcher.h), which keeps its log beside the picture.
    std::string screenLog;
    std::string screenSnapshots;
};

// 0 when every verdict passed, 1 when one failed, 2 when the run could not
// be made.
int RunScenario(const HostPlugin& plugin, const std::vector<ScenarioCall>& calls, const RunOptions& options);
