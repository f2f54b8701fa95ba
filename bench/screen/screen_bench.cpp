// The codes as the screen showed them, per signaller and Wine renderer, both
// as the screen watcher saw them: how long each stayed on the screen over its
// hold, and how long after the call began it appeared, over how long the
// signal's own steps made inline, with no plug-in, take to reach the screen.
// Runs the screen test host (see tests/support/native/screen_host_run.h), which makes
// the plug-in's call and the inline steps in turn, and prints one JSON line
// a row, with the medians, for bench/report.py.
//
//   k2v_screen_bench [--smoke | --runs N]
//
// --smoke makes one pair of calls a signaller; --runs N runs the host N
// times a row instead of two, for a closer look at a row.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen_host_run.h"

namespace {

// Ten calls of each side a row: two runs of the host, each making five pairs
// of calls. A call, its hold and the host's handling of its messages before
// the next take about two seconds.
enum { Runs = 2, PairsPerRun = 5 };
const double FrameAt60HzMs = 16.7;
const double DelayOverInlineTarget = 1.10;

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

// A frame at 60 Hz is the target of the time to the screen only where the
// bare steps meet it themselves, as measured in the same run. Under Wine's
// OpenGL renderer, unlocking the primary and releasing its device context
// each present the whole primary through software OpenGL, whose time grows
// with the screen and with the machine's load, and can take the steps alone
// past a frame: then the time is reported for reference (a target of -1),
// and the row over the inline steps is the target.
double FrameTargetOrNone(double inlineDelayMs)
{
    return inlineDelayMs <= FrameAt60HzMs ? FrameAt60HzMs : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintSamples(const char* key, const std::vector<double>& samples)
{
    printf(", \"%s\": [", key);
    for (size_t i = 0; i < samples.size(); ++i)
        printf("%s%.2f", i ? ", " : "", samples[i]);
    printf("]");
}

struct Row {
    std::string group, name;
    double ratio;
    double targetMin, target;  // target < 0: none, for reference only
    double pluginMs, baselineMs;
    const char* ratioOf;
    std::vector<double> samples, baselineSamples;
};

void PrintRow(const Row& row)
{
    printf("{\"group\": \"%s\", \"name\": \"%s\", \"ratio\": %.4f, \"target_min\": %.3f, ", row.group.c_str(),
           row.name.c_str(), row.ratio, row.targetMin);
    if (row.target < 0)
        printf("\"target\": null, ");
    else
        printf("\"target\": %.3f, ", row.target);
    printf("\"plugin_ns\": %.0f, \"baseline_ns\": %.0f, \"ratio_of\": \"%s\"", row.pluginMs * 1e6,
           row.baselineMs * 1e6, row.ratioOf);
    PrintSamples("samples_ms", row.samples);
    if (!row.baselineSamples.empty())
        PrintSamples("baseline_samples_ms", row.baselineSamples);
    printf("}\n");
    fflush(stdout);
}

// One run of the host making `calls` in turn; false, with the reason, if a
// call's code did not come and go on the screen during it: that is no speed
// to report.
bool TimeOnScreen(const Signaller& signaller, const std::vector<std::string>& calls, std::vector<double>* delayMs,
                  std::vector<double>* onScreenMs)
{
    const ScreenHostRun watched = RunScreenHost(signaller.target, calls);
    if (watched.hostExit != 0 || watched.calls.size() != calls.size()) {
        fprintf(stderr, "failed: %s: the host exited %d after %zu of %zu calls\n%s%s", signaller.target,
                watched.hostExit, watched.calls.size(), calls.size(), watched.hostOut.c_str(),
                watched.wineLog.c_str());
        return false;
    }
    for (size_t i = 0; i < calls.size(); ++i) {
        const HostCall& call = watched.calls[i];
        int64_t appeared = 0, gone = 0;
        if (call.result != 0 || !FindCodeOnScreen(watched.screen, call.start, signaller.code, &appeared, &gone) ||
            appeared > call.end) {
            fprintf(stderr, "failed: %s %s: result %ld, or the code did not come and go on the screen during it\n",
                    signaller.target, calls[i].c_str(), call.result);
            return false;
        }
        delayMs->push_back((appeared - call.start) / 1000.0);
        onScreenMs->push_back((gone - appeared) / 1000.0);
    }
    return true;
}

bool MeasureSignaller(const Signaller& signaller, const std::string& renderer, int runs, int pairs)
{
    const std::string pluginCall = signaller.call, inlineCall = std::string("inline:") + signaller.call;
    std::vector<double> onScreenMs, delayMs, inlineDelayMs;
    for (int run = 0; run < runs; ++run) {
        // AB, BA, ...: whatever else loads the machine falls on both sides.
        std::vector<std::string> calls;
        for (int pair = 0; pair < pairs; ++pair) {
            const bool pluginFirst = (run + pair) % 2 == 0;
            calls.push_back(pluginFirst ? pluginCall : inlineCall);
            calls.push_back(pluginFirst ? inlineCall : pluginCall);
        }
        std::vector<double> delays, onScreens;
        if (!TimeOnScreen(signaller, calls, &delays, &onScreens))
            return false;
        for (size_t i = 0; i < calls.size(); ++i) {
            const bool plugin = calls[i] == pluginCall;
            (plugin ? delayMs : inlineDelayMs).push_back(delays[i]);
            if (plugin)
                onScreenMs.push_back(onScreens[i]);
        }
    }
    const std::string group = "on the screen, " + renderer, name = signaller.name;
    const double onScreen = Median(onScreenMs), delay = Median(delayMs), inlineDelay = Median(inlineDelayMs);
    PrintRow({group, name + ": time on screen over hold", onScreen / signaller.holdMs, 0.99, 1.02, onScreen,
              signaller.holdMs, "hold_on_screen", onScreenMs, {}});
    PrintRow({group, name + ": from call to screen over the same steps inline", delay / inlineDelay, 0,
              DelayOverInlineTarget, delay, inlineDelay, "delay_over_inline", delayMs, inlineDelayMs});
    PrintRow({group, name + ": from call to screen (ms)", delay, 0,
              FrameTargetOrNone(inlineDelay), delay, FrameAt60HzMs, "delay_ms", delayMs, {}});
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc == 2 && strcmp(argv[1], "--smoke") == 0;
    const bool runsGiven = argc == 3 && strcmp(argv[1], "--runs") == 0;
    const int runs = runsGiven ? atoi(argv[2]) : smoke ? 1 : Runs;
    if (!(argc == 1 || smoke || runsGiven) || runs < 1) {
        fprintf(stderr, "usage: k2v_screen_bench [--smoke | --runs N]\n");
        return 2;
    }
    const std::string renderer = EnvOr("K2V_RENDERER", "no3d");
    bool ok = true;
    for (const Signaller& signaller : Signallers)
        ok = MeasureSignaller(signaller, renderer, runs, smoke ? 1 : PairsPerRun) && ok;
    return ok ? 0 : 1;
}
