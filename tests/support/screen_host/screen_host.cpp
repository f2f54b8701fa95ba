// A single-threaded host for the screen tests: it sets up one kind of display,
// puts a known still picture across the top of the screen, makes a painting
// call on the built DLL and handles no messages while the call runs, as no
// host can. Then it handles its messages again for a while, as a host does,
// before the next call, if more are named.
// It prints the times on the Unix clock, which the screen watcher shares.
//
//   k2v_screen_host TARGET CALL [CALL...]
//   TARGET: fullscreen | fullscreen-flip | nowindow | window | offscreen
//           | fullscreen-lost (host_display.h, mode_change_run.h)
//   CALL: one of the four painting hooks or three interlace commands, by name,
//         or inline:NAME: the steps of NAME's signal, with its code and hold,
//         made inline with no plug-in call (the benchmark's floor),
//         or slowed:MICROSECONDS:NAME: NAME's plug-in call after a busy wait
//         that counts as part of the call (the benchmark's planted slowdown),
//         or paint-known-rows: the host paints rows of its own, for the watcher
//
// A legacy host declares nothing about DPI; K2V_HOST_DPI_AWARE=1 makes this
// one declare itself aware before its first window, as a host's manifest
// would.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/command_line.h"
#include "host_display.h"
#include "host_pauses.h"
#include "host_window.h"
#include "known_rows.h"
#include "mode_change_run.h"
#include "mode_changer_process.h"
#include "named_calls.h"
#include "plugin_library.h"

namespace {

enum class Run { NamedCalls, KnownRows, ModeChange };

struct HostOptions {
    const char* target;
    int callCount;
    char** calls;
    bool dpiAware;
};

// TARGET and the calls stay argv's own: the runs take them as C strings.
bool ReadOptions(int argc, char** argv, HostOptions* options, int* status)
{
    CLI::App app("", "k2v_screen_host");
    PrepareTable(app, "usage: k2v_screen_host TARGET CALL [CALL...]\n",
                 "Sets up one kind of display, makes each call with no messages handled during it, and\n"
                 "prints the times on the Unix clock.\n");
    std::string target;
    std::vector<std::string> calls;
    app.add_option("TARGET", target, "fullscreen, fullscreen-flip, nowindow, window, offscreen or fullscreen-lost")
        ->required();
    app.add_option("CALL", calls, "a painting hook or an interlace command, inline:NAME, slowed:US:NAME, "
                                  "or paint-known-rows")
        ->required();
    if (!ReadCommandLine(app, argc, argv, status))
        return false;
    const char* aware = getenv("K2V_HOST_DPI_AWARE");
    *options = {argv[1], argc - 2, argv + 2, aware != nullptr && strcmp(aware, "1") == 0};
    return true;
}

// The known rows need a window to paint on: on a display with none,
// paint-known-rows is taken as a call's name, and is no call's.
Run ChooseRun(const HostOptions& options, const Display& display)
{
    if (strcmp(options.calls[0], "paint-known-rows") == 0 && display.window != nullptr)
        return Run::KnownRows;
    if (strcmp(options.target, "fullscreen-lost") == 0)
        return Run::ModeChange;
    return Run::NamedCalls;
}

// The display with its picture up, the plug-in loaded and its slot
// initialised, as a host has them before its first painting call.
bool SetUp(const HostOptions& options, PluginLibrary* plugin, Display* display)
{
    if (!LoadPlugin(plugin) || !OpenDisplay(options.target, display)) {
        fprintf(stderr, "k2v_screen_host: cannot set up %s\n", options.target);
        return false;
    }
    if (display->target == nullptr)  // every display but offscreen
        display->target = display->primary;
    plugin->postInitialize(0, 0, 0, display->primary, display->target);
    ShowPicture(display);
    HandleMessagesFor(SettleMs);
    return true;
}

int Perform(Run run, const HostOptions& options, const PluginLibrary& plugin, Display* display)
{
    switch (run) {
    case Run::KnownRows:
        PaintKnownRows(display->window);
        return 0;
    case Run::ModeChange:
        return RunWithModeChange(plugin, display, options.calls[0]);
    case Run::NamedCalls:
        break;
    }
    return RunNamedCalls(plugin, display, options.callCount, options.calls);
}

}  // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    int status = 0;
    if (!ReadOptions(argc, argv, &options, &status))
        return status;
    if (options.dpiAware)
        SetProcessDPIAware();
    PluginLibrary plugin;
    Display display;
    if (!SetUp(options, &plugin, &display)) {
        CloseDisplay(&display);
        return 2;
    }
    const Run run = ChooseRun(options, display);
    const int exitCode = Perform(run, options, plugin, &display);
    CloseDisplay(&display);
    if (run == Run::ModeChange)  // whatever the mode changer left
        PutDisplayModeBack();
    UnloadPlugin(&plugin);
    return exitCode;
}
