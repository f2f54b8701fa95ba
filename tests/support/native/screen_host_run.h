#pragma once
// One run of the screen test host under Wine with the screen watcher beside
// it: the watcher starts first and stops last, so its log covers the host's
// whole life. Inside a Wine session (script/with-wine); the host, the watcher
// and the renderer are named by K2V_SCREEN_HOST, K2V_SCREEN_WATCH and
// K2V_RENDERER (no3d or gl).
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "judge/screen_call.h"

struct HostCall {
    int64_t start = 0, end = 0;  // Unix microseconds, as the host saw them
    long result = -1;
};

struct ScreenHostRun {
    std::string folder;  // where the run's files are
    int hostExit = -1;
    std::string hostOut, wineLog;  // the host's output, and Wine's log of it
    ScreenLog screen;              // the watcher's log, with its summary when it ended cleanly
    std::vector<HostCall> calls;   // in the order the host made them
    int64_t callStart = 0, callEnd = 0;  // the first call's
    long result = -1;
    std::string companionsLate;  // the companions that never covered the last call, by their program
};

std::string EnvOr(const char* name, const char* fallback = "");

// Runs `k2v_screen_host TARGET CALL...` under the renderer, its files in a
// scratch folder removed afterwards.
ScreenHostRun RunScreenHost(const std::string& target, const std::vector<std::string>& calls);
ScreenHostRun RunScreenHost(const std::string& target, const std::string& call);
// The same with the screen host at `host`, leaving the run's files in `dir`:
// the watcher's log and snapshots as screen.log and screen.rgb, the host's
// output and Wine's log of it as host.out and host.err.
ScreenHostRun RunScreenHostIn(const std::string& dir, const std::string& host, const std::string& target,
                        const std::vector<std::string>& calls);

// A program run beside the watcher for the host's whole run, such as a
// second watcher or a recorder: started once the watcher is ready, taken as
// ready itself once `readyFile` holds something, and ended with SIGTERM
// after the host, its standard error into `errPath`. A recorder, which a
// loaded machine may leave behind the screen, says how far it has got:
// `coveredUntilUs` gives the Unix time up to which it has recorded (0 before
// its first frame); it is ready at its first frame, and it is ended only once
// it has recorded past the host's last call and the screen's settling after
// it.
struct Companion {
    std::vector<std::string> args;
    std::string readyFile, errPath;
    std::function<int64_t()> coveredUntilUs;
};
// The same as RunScreenHostIn, beside the companions too; false in `ready`
// when one was not ready within 10 s, and in `run.companionsLate` each that
// had not recorded past the last call 30 s after it.
ScreenHostRun RunScreenHostBeside(const std::string& dir, const std::string& hostPath, const std::string& target,
                                  const std::vector<std::string>& calls, const std::vector<Companion>& companions,
                                  bool* ready);

// Runs a program to its end, its standard output and error into the files;
// its exit status, or -1.
int RunProgram(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath);

// The state the screen was in at `time`: the last change at or before it.
const ScreenLine* ShownAt(const ScreenLog& screen, int64_t time);

// FindCodeOnScreen (screen_log.h) from the start of the run's first call.
bool FindCodeOnScreen(const ScreenHostRun& run, SeenCode code, int64_t* appeared, int64_t* gone);

// Scales the prefix's desktop as Windows sets up a scale of dpi / 96 (144
// for 150 %), by script/wine-desktop-dpi: LogPixels for the user and the
// machine, and the scaling version that makes the system stretch the windows
// of programs that are not DPI aware. It ends the prefix's Wine session,
// which takes the scale when it starts: call it with no Wine program
// running; programs started afterwards see it. False if `wine reg` failed.
bool SetDesktopDpi(int dpi);

// Wine's log shows which renderer its DirectDraw ran with.
bool RendererRan(const std::string& renderer, const std::string& wineLog);
