// k2vhost: a small DirectDraw host for K2VXJQ_DD.dll that also plays the
// display equipment, reading back which code each call put on the screen.
//
//   k2vhost [--dll PATH] [--scenario FILE] [--picture PATH] [--target KIND]
//           [--screen-log FILE [--screen-snapshots FILE] | --judge host-reads]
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
#include "support/text_file.h"
#include "report_mode.h"
#include "model/scenario.h"
#include "watch_mode.h"

namespace {

const char Usage[] =
    "usage: k2vhost [--dll PATH] [--scenario FILE] [--picture PATH] [--target KIND]\n"
    "               [--screen-log FILE [--screen-snapshots FILE] | --judge host-reads]\n"
    "               [--dpi-unaware]\n"
    "       k2vhost decode IMAGE\n"
    "       k2vhost watch [--seconds N] [--log FILE] [--snapshots FILE] [--ready FILE] [--stop-event NAME]\n"
    "       k2vhost report TRACE SCREENLOG [--picture PNG] [--screen-snapshots FILE] [--clock-offset auto|MS]\n"
    "       k2vhost check [--out DIR] [--dll PATH] [--screen-log FILE [--screen-snapshots FILE]]\n"
    "       k2vhost --version [--dll PATH]\n"
    "       k2vhost --help\n"
    "Plays a scenario of calls on K2VXJQ_DD.dll (by default the one beside k2vhost.exe,\n"
    "and the whole lifecycle of slot 0 followed by the three interlace commands), judges\n"
    "each call on what reached the screen, prints a table with a verdict per call and writes\n"
    "the bands the screen showed to a picture (by default out/demo/timeline.png). The screen\n"
    "is read by its own watcher, k2vhost watch in a process of its own, which keeps its log\n"
    "beside the picture (screen.log).\n"
    "--target: fullscreen (the default: exclusive mode, the primary surface as the target),\n"
    "fullscreen-flip (the same with a back buffer), windowed (the primary with a clipper),\n"
    "nowindow (the primary with no window bound) or offscreen (a video surface the screen\n"
    "never shows during a call).\n"
    "--screen-log: the log of a screen watcher run beside it instead (the Linux screen\n"
    "watcher's), and the picture drawn from the watcher's --screen-snapshots file.\n"
    "--judge host-reads: no watcher; each call judged on the host's own reads of its surface\n"
    "and of the popup, which tell what was drawn, not what reached the screen.\n"
    "--dpi-unaware: runs as a legacy host, not DPI aware: on a desktop scaled above 100 %\n"
    "the system stretches its window, and the codes painted on its surfaces with it.\n"
    "decode: prints which code the top rows of a PNG or BMP screenshot carry.\n"
    "watch: watches the top rows of the primary screen, with no DLL loaded, and times every\n"
    "code that comes there; --log FILE keeps every change as a screen log, --snapshots FILE\n"
    "its rows, --ready FILE is made at the first sample, --stop-event NAME ends it when set.\n"
    "report: the table of a traced run of a host, each call judged on the screen log of the\n"
    "same run, and the bands as the screen showed them (from the watcher's --screen-snapshots\n"
    "file) in a picture, by default out/report/timeline.png; --clock-offset MS for a log kept on a clock\n"
    "MS milliseconds ahead of the host's, auto to find it.\n"
    "check: a start, a stop and an interlace code in every arrangement above and in the\n"
    "popup, each in a k2vhost of its own, DPI aware and, on a scaled desktop, unaware too;\n"
    "a row per call, the arrangements that got their codes to the screen, and check.txt,\n"
    "check.json and check.png in --out (by default k2vhost-check-DATE-TIME here).\n"
    "--version: prints k2vhost's version and that of the DLL it would load.\n"
    "Each mode is the first argument.\n";

struct Options {
    std::string dll;
    std::string scenario;
    std::string picture = "out/demo/timeline.png";
    HostLayout layout = LayoutFullscreen;
    Judging judging = JudgedOnScreen;
    std::string screenLog;
    std::string screenSnapshots;
    bool dpiUnaware = false;
};

// --judge screen (the default) or host-reads.
bool ReadJudging(const char* name, Judging* judging)
{
    if (strcmp(name, "screen") == 0)
        *judging = JudgedOnScreen;
    else if (strcmp(name, "host-reads") == 0)
        *judging = JudgedOnHostReads;
    else
        return false;
    return true;
}

std::string DefaultDll()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = strrchr(path, '\\');
    if (slash != nullptr)
        slash[1] = '\0';
    return std::string(path) + "K2VXJQ_DD.dll";
}

bool ReadOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--dll") == 0 && hasValue)
            options->dll = argv[++i];
        else if (strcmp(argv[i], "--scenario") == 0 && hasValue)
            options->scenario = argv[++i];
        else if (strcmp(argv[i], "--picture") == 0 && hasValue)
            options->picture = argv[++i];
        else if (strcmp(argv[i], "--target") == 0 && hasValue && ReadHostLayout(argv[i + 1], &options->layout))
            ++i;
        else if (strcmp(argv[i], "--screen-log") == 0 && hasValue)
            options->screenLog = argv[++i];
        else if (strcmp(argv[i], "--screen-snapshots") == 0 && hasValue)
            options->screenSnapshots = argv[++i];
        else if (strcmp(argv[i], "--judge") == 0 && hasValue && ReadJudging(argv[i + 1], &options->judging))
            ++i;
        else if (strcmp(argv[i], "--dpi-unaware") == 0)
            options->dpiUnaware = true;
        else
            return false;
    }
    if (options->dll.empty())
        options->dll = DefaultDll();
    // A screen log is the screen's: it cannot be judged on the host's reads.
    return options->judging == JudgedOnScreen || options->screenLog.empty();
}

int Decode(const char* path)
{
    RgbImage image;
    std::string error;
    if (!LoadRgbImage(path, &image, &error)) {
        fprintf(stderr, "k2vhost: %s\n", error.c_str());
        return 2;
    }
    const Decoded decoded = DecodeBand(image.pixels.data(), image.width, image.height);
    if (decoded.code == SeenStretched)
        printf("%s: %s\n", path, StretchDiagnosis(decoded).c_str());
    else
        printf("%s: %s%s%s\n", path, SeenCodeName(decoded.code), decoded.colours.empty() ? "" : ": ",
               decoded.colours.c_str());
    return 0;
}

// Before the host's first window: the system decides then how to draw it.
void ChooseDpiAwareness(bool unaware)
{
    if (unaware) {
        printf("k2vhost: not DPI aware (--dpi-unaware): on a scaled desktop the system stretches its window\n");
        return;
    }
    const char* declared = DeclareDpiAware();
    if (declared != nullptr)
        printf("k2vhost: DPI aware %s; the desktop at %u DPI\n", declared, DesktopDpi());
    else
        printf("k2vhost: not DPI aware: the system has no call for it\n");
}

int Play(const Options& options)
{
    std::string text = DefaultScenario, error;
    if (!options.scenario.empty() && !ReadWholeFile(options.scenario, &text)) {
        fprintf(stderr, "k2vhost: cannot read %s\n", options.scenario.c_str());
        return 2;
    }
    std::vector<ScenarioCall> calls;
    if (!ReadScenario(text, &calls, &error)) {
        fprintf(stderr, "k2vhost: %s: %s\n", options.scenario.empty() ? "default scenario" : options.scenario.c_str(),
                error.c_str());
        return 2;
    }
    HostPlugin plugin;
    if (!LoadHostPlugin(options.dll, &plugin, &error)) {
        fprintf(stderr, "k2vhost: %s\n", error.c_str());
        return 2;
    }
    printf("k2vhost: %s, %u calls\n", options.dll.c_str(), unsigned(calls.size()));
    ChooseDpiAwareness(options.dpiUnaware);
    const RunOptions run = {options.dll,     options.picture,   options.layout,
                            options.judging, options.screenLog, options.screenSnapshots};
    const int status = RunScenario(plugin, calls, run);
    UnloadHostPlugin(&plugin);
    return status;
}

// k2vhost's own version, and the version resource of the DLL that it would
// load, so that a DLL in the field can be matched to its build.
int PrintVersions(int argc, char** argv)
{
    const bool hasDll = argc == 4 && strcmp(argv[2], "--dll") == 0;
    if (argc != 2 && !hasDll) {
        fputs(Usage, stderr);
        return 2;
    }
    const std::string dll = hasDll ? argv[3] : DefaultDll();
    printf("k2vhost %s\n", K2V_VERSION);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(dll.c_str(), &handle);
    std::vector<char> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoA(dll.c_str(), 0, size, info.data()) ||
        !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
        fprintf(stderr, "k2vhost: %s has no version resource (error %lu)\n", dll.c_str(), GetLastError());
        return 2;
    }
    printf("%s %u.%u.%u\n", dll.c_str(), unsigned(HIWORD(fixed->dwFileVersionMS)),
           unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "decode") == 0)
        return Decode(argv[2]);
    if (argc >= 2 && strcmp(argv[1], "watch") == 0)
        return RunScreenWatch(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "report") == 0)
        return RunReport(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "check") == 0)
        return RunCheck(argc - 2, argv + 2, DefaultDll().c_str());
    if (argc >= 2 && strcmp(argv[1], "--version") == 0)
        return PrintVersions(argc, argv);
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(Usage, stdout);
        return 0;
    }
    Options options;
    if (!ReadOptions(argc, argv, &options)) {
        fputs(Usage, stderr);
        return 2;
    }
    return Play(options);
}
