// The codes as the screen showed them, per signaller and Wine renderer, both
// as the screen watcher saw them: how long each stayed on the screen over its
// hold, and how long after the call began it appeared, over how long the
// signal's own steps made inline, with no plug-in, take to reach the screen.
// Runs the screen test host (see tests/support/native/screen_host_run.h) and
// prints one JSON line a row with every call's time, paired by block, for
// bench/report.py, which gives each row its interval.
//
//   k2v_screen_bench [--smoke | --blocks N] [--signaller surface|window]
//
// --smoke makes one block of calls a signaller; --blocks N makes N blocks a
// signaller in place of the default; --signaller measures that one alone.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "support/clock.h"
#include "support/command_line.h"
#include "screen_host_run.h"
#include "screen_lock.h"

namespace {

// A block is one call of each side, in turn: the plug-in's call, the inline
// steps, the inline steps again (the row of the steps against themselves)
// and the plug-in's call slowed by a planted wait (the row that must miss).
// A call, its hold and the host's handling of its messages before the next
// take about two seconds; a run of the host makes up to four blocks, so that
// the default's second run has the slowed call.
enum Side { Plugin, Inline, InlineAgain, Slowed, SideCount };
enum { DefaultBlocks = 8, BlocksPerRun = 4 };
const double FrameAt60HzMs = 16.7;
const double DelayOverInlineTarget = 1.10;
const double PlantedSlowdown = 0.15;

struct Signaller {
    const char* option;
    const char* name;
    const char* target;
    const char* call;
    SeenCode code;
    double holdMs;
};

const Signaller Signallers[] = {
    {"surface", "SignalOnSurface (K2V_DDPostStart, exclusive primary)", "fullscreen", "K2V_DDPostStart",
     SeenStartCode, 1500},
    {"window", "SignalInWindow (K2V_DDInterlaceStart)", "window", "K2V_DDInterlaceStart", SeenInterlaceCode, 1500},
};

double Mean(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// A frame at 60 Hz is the target of the time to the screen only where the
// bare steps meet it themselves, as measured in the same run. Under Wine's
// OpenGL renderer, unlocking the primary and releasing its device context
// each present the whole primary through software OpenGL, whose time grows
// with the screen and with the machine's load, and can take the steps alone
// past a frame: then the time is reported for reference (a target of -1),
// and the row over the inline steps is the target.
double FrameTargetOrNone(const std::vector<double>& inlineDelaysMs)
{
    return Mean(inlineDelaysMs) <= FrameAt60HzMs ? FrameAt60HzMs : -1;
}

// Each side's times, in the order of the blocks; the slowed side only in
// the blocks that had it, with the inline steps' times of those blocks.
struct SignallerTimes {
    std::vector<double> delayMs[SideCount];
    std::vector<double> inlineBesideSlowedMs;
    std::vector<double> onScreenMs;  // the plug-in's calls'
    long plantedUs = -1;             // the slowed side's wait, once planted
};

void PrintSamples(const char* key, const std::vector<double>& samples)
{
    printf(", \"%s\": [", key);
    for (size_t i = 0; i < samples.size(); ++i)
        printf("%s%.3f", i ? ", " : "", samples[i]);
    printf("]");
}

struct Row {
    std::string group, name;
    double targetMin, target;  // target < 0: none, for reference only
    const char* ratioOf;
    const char* check;         // "" for the plug-in's rows, "aa" or "planted" for the bench's own
    std::vector<double> samples, baselineSamples;
    double baselineMs;         // the fixed baseline of a row without baseline samples
};

void PrintRow(const Row& row)
{
    printf("{\"group\": \"%s\", \"name\": \"%s\", \"target_min\": %.3f, ", row.group.c_str(), row.name.c_str(),
           row.targetMin);
    if (row.target < 0)
        printf("\"target\": null, ");
    else
        printf("\"target\": %.3f, ", row.target);
    printf("\"ratio_of\": \"%s\", \"check\": \"%s\", \"baseline_ns\": %.0f", row.ratioOf, row.check,
           row.baselineMs * 1e6);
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

// The sides of one block in the order they are called: forwards in one
// block and backwards in the next, so that every side is called at the
// same places on average and whatever else loads the machine falls on all.
std::vector<Side> BlockOrder(int block, bool slowed)
{
    std::vector<Side> order = {Plugin, Inline, InlineAgain};
    if (slowed)
        order.push_back(Slowed);
    if (block % 2)
        std::reverse(order.begin(), order.end());
    return order;
}

std::string CallOf(const Signaller& signaller, Side side, long plantedUs)
{
    if (side == Plugin)
        return signaller.call;
    if (side == Slowed)
        return "slowed:" + std::to_string(plantedUs) + ":" + signaller.call;
    return std::string("inline:") + signaller.call;
}

// One run of the host making `blocks` blocks from `firstBlock` on. The
// planted wait is a fraction of the plug-in's mean delay in the runs before:
// the first run has no slowed call.
bool MeasureRun(const Signaller& signaller, int firstBlock, int blocks, SignallerTimes* times)
{
    const bool slowed = times->plantedUs >= 0;
    std::vector<Side> sides;
    std::vector<std::string> calls;
    for (int block = firstBlock; block < firstBlock + blocks; ++block)
        for (Side side : BlockOrder(block, slowed)) {
            sides.push_back(side);
            calls.push_back(CallOf(signaller, side, times->plantedUs));
        }
    std::vector<double> delays, onScreens;
    if (!TimeOnScreen(signaller, calls, &delays, &onScreens))
        return false;
    for (size_t i = 0; i < calls.size(); ++i) {
        times->delayMs[sides[i]].push_back(delays[i]);
        if (slowed && sides[i] == Inline)
            times->inlineBesideSlowedMs.push_back(delays[i]);
        if (sides[i] == Plugin)
            times->onScreenMs.push_back(onScreens[i]);
    }
    return true;
}

void PrintRows(const Signaller& signaller, const std::string& group, const SignallerTimes& times)
{
    const std::string name = signaller.name;
    const std::vector<double>& plugin = times.delayMs[Plugin];
    const std::vector<double>& inlineSteps = times.delayMs[Inline];
    PrintRow({group, name + ": time on screen over hold", 0.99, 1.02, "hold_on_screen", "", times.onScreenMs, {},
              signaller.holdMs});
    PrintRow({group, name + ": from call to screen over the same steps inline", 0, DelayOverInlineTarget,
              "delay_over_inline", "", plugin, inlineSteps, 0});
    PrintRow({group, name + ": from call to screen (ms)", 0, FrameTargetOrNone(inlineSteps), "delay_ms", "", plugin,
              {}, FrameAt60HzMs});
    PrintRow({group, name + ": the steps inline against themselves (A/A)", 0, DelayOverInlineTarget,
              "delay_over_inline", "aa", times.delayMs[InlineAgain], inlineSteps, 0});
    if (times.plantedUs >= 0) {
        char planted[96];
        snprintf(planted, sizeof planted, ": the plug-in's call %.3f ms later (%.0f %% planted)",
                 times.plantedUs / 1000.0, PlantedSlowdown * 100);
        PrintRow({group, name + planted, 0, DelayOverInlineTarget, "delay_over_inline", "planted",
                  times.delayMs[Slowed], times.inlineBesideSlowedMs, 0});
    }
}

bool MeasureSignaller(const Signaller& signaller, const std::string& group, int blocks, bool smoke)
{
    SignallerTimes times;
    if (smoke)
        times.plantedUs = 0;  // the slowed call runs once; nothing is measured
    for (int block = 0; block < blocks; block += BlocksPerRun) {
        if (!MeasureRun(signaller, block, std::min<int>(BlocksPerRun, blocks - block), &times))
            return false;
        if (!smoke)
            times.plantedUs = long(PlantedSlowdown * Mean(times.delayMs[Plugin]) * 1000 + 0.5);
    }
    PrintRows(signaller, group, times);
    return true;
}

struct Options {
    bool smoke = false;
    int blocks = DefaultBlocks;
    std::string signaller;  // empty: every one
};

bool ReadOptions(int argc, char** argv, Options* options, int* status)
{
    CLI::App app("", "k2v_screen_bench");
    PrepareTable(app, "usage: k2v_screen_bench [--smoke | --blocks N] [--signaller surface|window]\n",
                 "Times each signaller's codes on the X screen, as the screen watcher logs them.\n");
    CLI::Option* smoke = app.add_flag("--smoke", options->smoke, "one block, nothing measured");
    app.add_option("--blocks", options->blocks, "blocks of runs a side")
        ->type_name("N")
        ->check(WholeNumber())
        ->check(NumberFrom(1))
        ->excludes(smoke);
    std::vector<std::string> names;
    for (const Signaller& signaller : Signallers)
        names.push_back(signaller.option);
    app.add_option("--signaller", options->signaller, "one signaller alone")
        ->type_name("surface|window")
        ->check(OneOf(names));
    if (!ReadCommandLine(app, argc, argv, status))
        return false;
    if (options->smoke)
        options->blocks = 1;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    int status = 0;
    if (!ReadOptions(argc, argv, &options, &status))
        return status;
    // The time waited for another screen run is no time of this one's.
    const int64_t askedUs = MonotonicMicroseconds();
    TakeTheScreenLock("screen bench");
    const double waitedS = double(MonotonicMicroseconds() - askedUs) / 1e6;
    if (waitedS >= 1)
        fprintf(stderr, "screen bench: waited %.0f s for the screen lock\n", waitedS);
    // The display's size as script/with-wine made it (WIDTHxHEIGHTxDEPTH):
    // under OpenGL the presents, and so the delays, grow with its pixels.
    std::string size = EnvOr("K2V_SCREEN_SIZE", "800x600x24");
    size = size.substr(0, size.rfind('x'));
    const std::string group = "on the screen, " + EnvOr("K2V_RENDERER", "no3d") + ", " + size;
    bool ok = true;
    for (const Signaller& signaller : Signallers)
        if (options.signaller.empty() || options.signaller == signaller.option)
            ok = MeasureSignaller(signaller, group, options.blocks, options.smoke) && ok;
    return ok ? 0 : 1;
}
