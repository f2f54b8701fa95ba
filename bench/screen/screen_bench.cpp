// The codes as the screen showed them, per signaller and Wine renderer: how
// long each stayed on the screen over its hold, and how long after the call
// began it appeared, both as the screen watcher saw them. Runs the screen
// test host (see tests/screen/watched_run.h) several times a row and prints
// one JSON line a row, with the median, for bench/report.py.
//
//   k2v_screen_bench [--smoke]
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "watched_run.h"

namespace {

enum { Runs = 5 };
const double FrameAt60HzMs = 16.7;

struct Signaller {
    const char* name;
    const char* target;
    const char* call;
    SeenCode code;
    double holdMs;
};

const Signaller Signallers[] = {
    {"SignalOnSurface (K2V_DDPostStart, exclusive primary)", "fullscreen", "K2V_DDPostStart", SeenStartCode, 1500},
    {"SignalInWindow (K2V_DDInterlaceStart)", "window", "K2V_DDInterlaceStart", SeenInterlaceCode, 1500},
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintRow(const std::string& group, const std::string& name, double ratio, double targetMin, double target,
              double pluginMs, double baselineMs, const char* ratioOf, const std::vector<double>& samples)
{
    printf("{\"group\": \"%s\", \"name\": \"%s\", \"ratio\": %.4f, \"target_min\": %.3f, \"target\": %.3f, "
           "\"plugin_ns\": %.0f, \"baseline_ns\": %.0f, \"ratio_of\": \"%s\", \"samples_ms\": [",
           group.c_str(), name.c_str(), ratio, targetMin, target, pluginMs * 1e6, baselineMs * 1e6, ratioOf);
    for (size_t i = 0; i < samples.size(); ++i)
        printf("%s%.2f", i ? ", " : "", samples[i]);
    printf("]}\n");
    fflush(stdout);
}

// False when a run did not show the code at all: that is no speed to report.
bool MeasureSignaller(const Signaller& signaller, const std::string& renderer, int runs)
{
    std::vector<double> onScreenMs, delayMs;
    for (int run = 0; run < runs; ++run) {
        const WatchedRun watched = RunWatched(signaller.target, signaller.call);
        int64_t appeared = 0, gone = 0;
        if (watched.hostExit != 0 || !FindCodeOnScreen(watched, signaller.code, &appeared, &gone)) {
            fprintf(stderr, "failed: %s under %s: the code never came and went on the screen\n", signaller.name,
                    renderer.c_str());
            return false;
        }
        onScreenMs.push_back((gone - appeared) / 1000.0);
        delayMs.push_back((appeared - watched.callStart) / 1000.0);
    }
    const std::string group = "on the screen, " + renderer;
    const double onScreen = Median(onScreenMs), delay = Median(delayMs);
    PrintRow(group, std::string(signaller.name) + ": time on screen over hold", onScreen / signaller.holdMs, 0.99,
             1.02, onScreen, signaller.holdMs, "hold_on_screen", onScreenMs);
    PrintRow(group, std::string(signaller.name) + ": from call to screen (ms)", delay, 0, FrameAt60HzMs, delay,
             FrameAt60HzMs, "delay_ms", delayMs);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc == 2 && strcmp(argv[1], "--smoke") == 0;
    const std::string renderer = EnvOr("K2V_RENDERER", "no3d");
    bool ok = true;
    for (const Signaller& signaller : Signallers)
        ok = MeasureSignaller(signaller, renderer, smoke ? 1 : Runs) && ok;
    return ok ? 0 : 1;
}
