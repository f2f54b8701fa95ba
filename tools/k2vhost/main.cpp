// k2vhost: a small DirectDraw host for K2VXJQ_DD.dll that also plays the
// display equipment, reading back which code each call put on the screen.
//
//   k2vhost [--dll PATH] [--scenario FILE] [--picture PATH] [--target KIND]
//           [--screen-log FILE [--screen-snapshots FILE] | --judge screen|host-reads]
//           [--dpi-unaware]
//   k2vhost decode IMAGE
//   k2vhost watch [--seconds N] [--log FILE] [--snapshots FILE] [--ready FILE] [--stop-event NAME]
//   k2vhost report TRACE SCREENLOG [--picture PNG] [--screen-snapshots FILE] [--clock-offset auto|MS]
//   k2vhost check [--out DIR] [--dll PATH] [--screen-log FILE [--screen-snapshots FILE]]
//   k2vhost --version [--dll PATH]
//   k2vhost --help
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"
#include "check_mode.h"
#include "support/win32/dpi_awareness.h"
#include "host/host_plugin.h"
#include "host_run.h"
#include "cable/image_file.h"
#include "exit_status.h"
#include "host_display.h"
#include "support/text_file.h"
#include "report_mode.h"
#include "model/scenario.h"
#include "watch_mode.h"

namespace {

// The default run's table alone shows this text; decode, watch, report and check read their own
// command lines, so an option added to one of them has to be repeated here by hand.
const char Synopsis[] =
    "usage: k2vhost [--dll PATH] [--scenario FILE] [--picture PATH] [--target KIND]\n"
    "               [--screen-log FILE [--screen-snapshots FILE] | --judge screen|host-reads]\n"
    "               [--dpi-unaware]\n"
    "       k2vhost decode IMAGE\n"
    "       k2vhost watch [--seconds N] [--log FILE] [--snapshots FILE] [--ready FILE] [--stop-event NAME]\n"
    "       k2vhost report TRACE SCREENLOG [--picture PNG] [--screen-snapshots FILE] [--clock-offset auto|MS]\n"
    "       k2vhost check [--out DIR] [--dll PATH] [--screen-log FILE [--screen-snapshots FILE]]\n"
    "       k2vhost --version [--dll PATH]\n"
    "       k2vhost --help\n";

const char Description[] =
    "Plays a scenario of calls on K2VXJQ_DD.dll (by default the one beside k2vhost.exe,\n"
    "and the whole lifecycle of slot 0 followed by the three interlace commands), judges\n"
    "each call on what reached the screen, prints a table with a verdict per call and writes\n"
    "the bands the screen showed to a picture. The screen is read by its own watcher,\n"
    "k2vhost watch in a process of its own, which keeps its log beside the picture (screen.log).\n"
    "--target: exclusive (exclusive mode, the primary surface as the target), flip-chain (the\n"
    "same with a back buffer), windowed (the primary with a clipper), nowindow (the primary with\n"
    "no window bound) or offscreen (a video surface the screen never shows during a call); the\n"
    "names fullscreen and fullscreen-flip are still read as exclusive and flip-chain.\n"
    "--screen-log: the log of a screen watcher run beside it instead (the Linux screen\n"
    "watcher's), and the picture drawn from the watcher's --screen-snapshots file.\n"
    "--judge host-reads: no watcher; each call judged on the host's own reads of its surface\n"
    "and of the popup, which tell what was drawn, not what reached the screen.\n"
    "--dpi-unaware: on a desktop scaled above 100 % the system stretches its window, and the\n"
    "codes painted on its surfaces with it.\n"
    "decode: prints which code the top rows of a PNG or BMP screenshot carry.\n"
    "watch: watches the top rows of the primary screen, with no DLL loaded, and times every\n"
    "code that comes there.\n"
    "report: the table of a traced run of a host, each call judged on the screen log of the\n"
    "same run, and the bands as the screen showed them in a picture.\n"
    "check: a start, a stop and an interlace code in every arrangement of --target and in the\n"
    "popup, each in a k2vhost of its own, DPI aware and, on a scaled desktop, unaware too;\n"
    "a row per call, the arrangements that got their codes to the screen, and check.txt,\n"
    "check.json and check.png in one folder.\n"
    "Each mode is the first argument; k2vhost MODE --help lists its options.\n";

// Filled by ReadOptions and read by Play. An empty scenario stands for DefaultScenario, and an
// empty screenLog is passed on as it is, which tells RunScenario to start a watcher of its own
// when it judges on the screen.
struct Options {
    std::string dll;
    std::string scenario;
    std::string picture = "out/demo/timeline.png";
    Arrangement layout = ArrangedExclusive;
    Judging judging = JudgedOnScreen;
    std::string screenLog;
    std::string screenSnapshots;
    bool dpiUnaware = false;
};

// Looks beside the running program and not in the current folder, so the result does not depend on
// where k2vhost was started from. The path is cut just after its last backslash:
// C:\k2v\k2vhost.exe gives C:\k2v\K2VXJQ_DD.dll.
std::string DefaultDll()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = strrchr(path, '\\');
    if (slash != nullptr)
        slash[1] = '\0';
    return std::string(path) + "K2VXJQ_DD.dll";
}

// The table of the default run's options, and --version's.
bool ReadOptions(int argc, char** argv, Options* options, bool* versionAsked, int* status)
{
    CLI::App app("", "k2vhost");
    PrepareTable(app, Synopsis, Description);
    app.footer(ExitStatusUsage());
    // Both are read as text and become enum values once the parse has succeeded. They start with
    // the names of the defaults, so the lines after the parse need no case for an option that was
    // not given.
    std::string target = ArrangementName(ArrangedExclusive), judging = "screen";
    app.add_option("--dll", options->dll, "the DLL (default: the one beside k2vhost.exe)")->type_name("PATH");
    // The pointers are kept so that each option can be asked after the parse whether it was given.
    // --dll stays out of the array because --version uses it too. A new option that serves a run
    // alone belongs in here, or --version would accept it and ignore it.
    CLI::Option* runsOnly[] = {
        app.add_option("--scenario", options->scenario, "calls of your own, one a line: an export's name and the slot")
            ->type_name("FILE"),
        app.add_option("--picture", options->picture, "where the picture goes (default out/demo/timeline.png)")
            ->type_name("PATH"),
        app.add_option("--target", target, "exclusive (the default), flip-chain, windowed, nowindow or offscreen")
            ->type_name("KIND")
            ->check(OneOf(ArrangementNames(), ReplacedArrangementNames())),
        app.add_option("--screen-log", options->screenLog, "another watcher's log, judged on in place of its own's")
            ->type_name("FILE"),
        app.add_option("--screen-snapshots", options->screenSnapshots, "that watcher's rows, for the picture")
            ->type_name("FILE"),
        app.add_option("--judge", judging, "screen (the default) or host-reads")
            ->type_name("screen|host-reads")
            ->check(OneOf({"screen", "host-reads"})),
        app.add_flag("--dpi-unaware", options->dpiUnaware, "runs as a legacy host, not DPI aware"),
    };
    app.add_flag("--version", *versionAsked, "prints k2vhost's version and that of the DLL it would load");
    if (!ReadCommandLine(app, argc, argv, status))
        return false;
    // count() tells whether the option was given, not whether its value differs from the default:
    // --version --target exclusive is refused, although exclusive is what a run would take anyway.
    for (const CLI::Option* option : runsOnly) {
        if (*versionAsked && option->count() > 0) {
            RefuseCommandLine(app, option->get_name() + ": not with --version, which takes --dll alone");
            *status = ExitCannotRun;
            return false;
        }
    }
    // The check on --target has already refused a name outside the two lists, so the result is not
    // tested here.
    FindArrangement(target, &options->layout);
    options->judging = judging == "host-reads" ? JudgedOnHostReads : JudgedOnScreen;
    if (options->dll.empty())
        options->dll = DefaultDll();
    // A screen log is the screen's: it cannot be judged on the host's reads.
    if (options->judging == JudgedOnHostReads && !options->screenLog.empty()) {
        // This rule needs the values of two options, so it is tested after the parse and not by a
        // check on either one. --judge screen together with --screen-log passes.
        RefuseCommandLine(app, "--screen-log: a screen's log, not with --judge host-reads");
        *status = ExitCannotRun;
        return false;
    }
    return true;
}

// Takes the arguments after the word decode. The status says whether the image could be read, not
// what was found in it: an image that carries no code still ends with ExitAsExpected, and the
// finding is in the printed line.
int Decode(int argc, char** argv)
{
    CLI::App app("", "k2vhost decode");
    PrepareTable(app, "usage: k2vhost decode IMAGE\n",
                 "Prints which code the top rows of a PNG or BMP screenshot carry, or the code stretched\n"
                 "for a scaled desktop with its factor.\n");
    app.footer(ExitStatusUsage());
    std::string imagePath;
    app.add_option("IMAGE", imagePath, "a PNG or BMP screenshot")->required();
    int status = ExitAsExpected;
    // Here argv[0] is the first real argument and not the program's name, so the arguments go in
    // as a vector; ReadOptions, which has the whole command line, passes argc and argv as they
    // are.
    if (!ReadCommandLine(app, std::vector<std::string>(argv, argv + argc), &status))
        return status;
    const char* path = imagePath.c_str();
    RgbImage image;
    std::string error;
    if (!LoadRgbImage(path, &image, &error)) {
        fprintf(stderr, "k2vhost: %s\n", error.c_str());
        return ExitCannotRun;
    }
    const Decoded decoded = DecodeBand(image.pixels.data(), image.width, image.height);
    // A stretched code gets its diagnosis with the factor. For the rest the name is printed,
    // followed by a colon and the colours when the decoder gave some, so no line ends in a bare
    // colon.
    if (decoded.code == SeenStretched)
        printf("%s: %s\n", path, StretchDiagnosis(decoded).c_str());
    else
        printf("%s: %s%s%s\n", path, SeenCodeName(decoded.code), decoded.colours.empty() ? "" : ": ",
               decoded.colours.c_str());
    return ExitAsExpected;
}

// Before the host's first window: the system decides then how to draw it.
void ChooseDpiAwareness(bool unaware)
{
    // Nothing is declared in this case: the process keeps the awareness it started with.
    if (unaware) {
        printf("k2vhost: not DPI aware (--dpi-unaware): on a scaled desktop the system stretches its window\n");
        return;
    }
    // Declared before DesktopDpi is asked: Windows tells a process that is not DPI aware 96,
    // whatever the scale of the desktop. The text returned names the way it was declared, and null
    // means that there was no way.
    const char* declared = DeclareDpiAware();
    if (declared != nullptr)
        printf("k2vhost: DPI aware %s; the desktop at %u DPI\n", declared, DesktopDpi());
    else
        printf("k2vhost: not DPI aware: the system has no call for it\n");
}

// The scenario is read and parsed before the DLL is loaded, so a mistake in it is reported without
// running any of the DLL's code. The DPI choice has to stay ahead of RunScenario, which needs the
// window.
int Play(const Options& options)
{
    // The built-in scenario goes through the same ReadScenario as a file does, so it has to follow
    // the same syntax; a mistake in it is reported as "default scenario".
    std::string text = DefaultScenario, error;
    if (!options.scenario.empty() && !ReadWholeFile(options.scenario, &text)) {
        fprintf(stderr, "k2vhost: cannot read %s\n", options.scenario.c_str());
        return ExitCannotRun;
    }
    std::vector<ScenarioCall> calls;
    if (!ReadScenario(text, &calls, &error)) {
        fprintf(stderr, "k2vhost: %s: %s\n", options.scenario.empty() ? "default scenario" : options.scenario.c_str(),
                error.c_str());
        return ExitCannotRun;
    }
    HostPlugin plugin;
    if (!LoadHostPlugin(options.dll, &plugin, &error)) {
        fprintf(stderr, "k2vhost: %s\n", error.c_str());
        return ExitCannotRun;
    }
    printf("k2vhost: %s, %u calls\n", options.dll.c_str(), unsigned(calls.size()));
    ChooseDpiAwareness(options.dpiUnaware);
    // The values are matched to RunOptions by position alone. Four of the six are strings, so two
    // of them in the wrong order would still compile, and the run would write or read the wrong
    // file.
    const RunOptions run = {options.dll,     options.picture,   options.layout,
                            options.judging, options.screenLog, options.screenSnapshots};
    // Kept in a variable because the DLL must stay loaded until RunScenario has made its last
    // call, and is then unloaded whatever the status.
    const int status = RunScenario(plugin, calls, run);
    UnloadHostPlugin(&plugin);
    return status;
}

// k2vhost's own version, and the version resource of the DLL that it would
// load, so that a DLL in the field can be matched to its build.
int PrintVersions(const std::string& dll)
{
    // Printed before the DLL is looked at, so k2vhost's own version appears even when the DLL has
    // none to show and the status is ExitCannotRun.
    printf("k2vhost %s\n", K2V_VERSION);
    DWORD handle = 0;
    // 0 stands for a file that cannot be found as well as for one without a version resource; the
    // error number in the message tells them apart.
    const DWORD size = GetFileVersionInfoSizeA(dll.c_str(), &handle);
    std::vector<char> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The size is tested first, so the empty buffer is never handed to the next call.
    // VerQueryValueA copies nothing: fixed points into info and is valid just as long as info is.
    if (size == 0 || !GetFileVersionInfoA(dll.c_str(), 0, size, info.data()) ||
        !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
        fprintf(stderr, "k2vhost: %s has no version resource (error %lu)\n", dll.c_str(), GetLastError());
        return ExitCannotRun;
    }
    // Each 32-bit half packs two 16-bit numbers: 0x00010002 and 0x00030004 print as 1.2.3. The
    // fourth number is left out.
    printf("%s %u.%u.%u\n", dll.c_str(), unsigned(HIWORD(fixed->dwFileVersionMS)),
           unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)));
    return ExitAsExpected;
}

}  // namespace

// The first argument picks the mode and must match exactly; anything else, options and unknown
// words alike, goes to ReadOptions. Each mode gets the arguments after its name, and argc - 2
// cannot be negative there, since a mode matches only when argc is at least 2.
int main(int argc, char** argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "decode")
        return Decode(argc - 2, argv + 2);
    if (mode == "watch")
        return RunScreenWatch(argc - 2, argv + 2);
    if (mode == "report")
        return RunReport(argc - 2, argv + 2);
    // The temporary string from DefaultDll lives until RunCheck has returned, so the pointer into
    // it holds for the whole call.
    if (mode == "check")
        return RunCheck(argc - 2, argv + 2, DefaultDll().c_str());
    Options options;
    bool versionAsked = false;
    int status = ExitAsExpected;
    if (!ReadOptions(argc, argv, &options, &versionAsked, &status))
        return status;
    // With --version the DLL is not loaded: its version is read from the file, and neither a
    // window nor a DPI choice is made.
    return versionAsked ? PrintVersions(options.dll) : Play(options);
}
