/*
 * Runs one child process after another, each on a short scenario, and gathers their outcomes into
 * one table of rows. RunCheck settles options and paths, proves that the DLL loads, then calls
 * PlayArrangement for each arrangement and DPI awareness. Each such call adds its rows to the
 * shared CheckRun and a path to the list of pictures. WriteResults must come last, because the
 * verdict it writes and turns into the exit status is set from the finished rows. An interruption,
 * or a run that cannot be started, ends the check before that step.
 */
#include "check_mode.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cable/image_file.h"
#include "support/text_file.h"
#include "support/win32/dpi_awareness.h"
#include "support/win32/folders.h"
#include "check_run.h"
#include "exit_status.h"
#include "host/arrangements.h"
#include "host/host_plugin.h"
#include "support/win32/child_process.h"
#include "judge/check_table.h"
#include "judge/expectations.h"
#include "judge/timeline.h"

namespace {

// A start code and a stop code on the host's surface; the interlace code in
// its popup, over the exclusive primary, as the default scenario shows it.
const char SurfaceCalls[] = "K2V_DDPostInitialize 0\nK2V_DDPostStart 0\nK2V_DDPrePause 0\n";
const char PopupCalls[] = "K2V_DDPostInitialize 0\nK2V_DDInterlaceStart 0\n";

// Every arrangement of a host, by its name, then the popup over the
// exclusive primary.
const struct CheckedArrangement {
    // HostWouldUse finds a row's arrangement again by this name, so no two entries may share one.
    const char* name;  // its row's, its folder's and its picture's
    // The host to start, which need not match the name: "popup" runs on the exclusive host and
    // differs from it only in its calls.
    Arrangement target;
    const char* calls;
    bool hostWouldUse;  // the exit status is theirs: the others show what does not work
} Arrangements[] = {
    {ArrangementName(ArrangedExclusive), ArrangedExclusive, SurfaceCalls, true},
    {ArrangementName(ArrangedFlipChain), ArrangedFlipChain, SurfaceCalls, true},
    {ArrangementName(ArrangedWindowed), ArrangedWindowed, SurfaceCalls, true},
    {ArrangementName(ArrangedNoWindow), ArrangedNoWindow, SurfaceCalls, false},
    {ArrangementName(ArrangedOffscreen), ArrangedOffscreen, SurfaceCalls, false},
    {"popup", ArrangedExclusive, PopupCalls, true},
};
// The count alone is compared, so a new arrangement stops the build until the table has a row
// more.
static_assert(sizeof(Arrangements) / sizeof(Arrangements[0]) == ArrangementCount + 1,
              "every arrangement of a host, and the popup");

// An empty string means that the option was not given; RunCheck then puts in a default for the
// first two and leaves the screen files empty.
struct CheckOptions {
    std::string out, dll, screenLog, screenSnapshots;
};

const char Synopsis[] = "usage: k2vhost check [--out DIR] [--dll PATH] [--screen-log FILE [--screen-snapshots FILE]]\n";

const char Description[] =
    "Plays a start, a stop and an interlace code in every arrangement of a host (exclusive,\n"
    "flip-chain, windowed, nowindow, offscreen, the popup), each in a k2vhost of its own, DPI aware and, on\n"
    "a scaled desktop, unaware too; prints a row per call and the arrangements that got their codes\n"
    "to the screen, and keeps check.txt, check.json and check.png.\n";

// On false the check goes no further and RunCheck returns the status left here.
bool ReadCheckOptions(int argc, char** argv, CheckOptions* options, int* status)
{
    CLI::App app("", "k2vhost check");
    PrepareTable(app, Synopsis, Description);
    app.footer(ExitStatusUsage());
    app.add_option("--out", options->out, "the results' folder (default k2vhost-check-DATE-TIME here)")
        ->type_name("DIR");
    app.add_option("--dll", options->dll, "the DLL (default: the one beside k2vhost.exe)")->type_name("PATH");
    CLI::Option* screenLog = app.add_option("--screen-log", options->screenLog,
                                            "the log of a screen watcher run beside it, judged on in place of "
                                            "each arrangement's own watcher's")
                                 ->type_name("FILE");
    // Snapshots are another watcher's, beside its log.
    app.add_option("--screen-snapshots", options->screenSnapshots, "that watcher's rows of each change")
        ->type_name("FILE")
        ->needs(screenLog);
    return ReadCommandLine(app, std::vector<std::string>(argv, argv + argc), status);
}

// A folder of its own for each check, named for when it began.
std::string FolderNamedForNow()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char name[64];
    // Zero padding keeps the names in order of time when sorted; a name takes 29 characters of the
    // 64.
    snprintf(name, sizeof(name), "k2vhost-check-%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay,
             now.wHour, now.wMinute, now.wSecond);
    return name;
}

// The DLL there, with the sixteen exports; a file that is no DLL or lacks
// one is not the plug-in.
bool IsThePlugin(const std::string& path, std::string* error)
{
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        *error = "no DLL at " + path;
        return false;
    }
    HostPlugin plugin;
    std::string why;
    if (!LoadHostPlugin(path, &plugin, &why)) {
        *error = path + " is not the plug-in: " + why;
        return false;
    }
    // The load was only a test: each run is given the path and loads the DLL in its own process.
    UnloadHostPlugin(&plugin);
    return true;
}

// The folder must end in a backslash, as file names are joined straight onto it.
std::string ArrangementArguments(const CheckedArrangement& arrangement, bool dpiAware, const CheckOptions& options,
                                 const std::string& folder)
{
    std::string arguments = "--dll " + Quoted(options.dll) + " --target " + ArrangementName(arrangement.target) +
                            " --scenario " + Quoted(folder + "scenario.txt") + " --picture " +
                            Quoted(folder + "timeline.png");
    // A run is DPI aware unless told otherwise, so only the unaware pass needs a flag.
    if (!dpiAware)
        arguments += " --dpi-unaware";
    if (!options.screenLog.empty())
        arguments += " --screen-log " + Quoted(options.screenLog);
    if (!options.screenSnapshots.empty())
        arguments += " --screen-snapshots " + Quoted(options.screenSnapshots);
    return arguments;
}

// The runs' pictures one under another; a run that made none has no part.
// Each part under a title of its arrangement's, as the rows name it: the
// run's own title names its host's target alone.
struct CheckPicture {
    std::string title;  // "popup", "exclusive (DPI unaware)"
    std::string path;
};

// Pixels are stored row after row, so adding them at the end stacks the parts only if their widths
// agree. A title 20 rows high and a picture of 100 at the same width make 120 rows.
void Append(const RgbImage& part, RgbImage* whole)
{
    whole->width = part.width;
    whole->height += part.height;
    whole->pixels.insert(whole->pixels.end(), part.pixels.begin(), part.pixels.end());
}

bool WriteCheckPicture(const std::string& path, const std::vector<CheckPicture>& pictures)
{
    RgbImage whole;
    for (const CheckPicture& picture : pictures) {
        RgbImage title, part;
        std::string error;
        // Both images are made before either is appended, so that a missing or unreadable picture
        // leaves no title standing alone.
        if (!LoadRgbImage(picture.path, &part, &error) || !DrawTimeline(picture.title, {}, &title) ||
            part.width != title.width)
            continue;
        Append(title, &whole);
        Append(part, &whole);
    }
    return whole.height > 0 && SavePng(path, whole);
}

// An unaware row does not count, whatever its arrangement: "popup" is true when aware and false
// when unaware. A name not in the table is false too.
bool HostWouldUse(const CheckRow& row)
{
    for (const CheckedArrangement& arrangement : Arrangements)
        if (row.arrangement == arrangement.name)
            return arrangement.hostWouldUse && row.dpiAware;
    return false;
}

bool HostsArrangementsPassed(const std::vector<CheckRow>& rows)
{
    for (const CheckRow& row : rows)
        if (HostWouldUse(row) && !RowPassed(row))
            return false;
    return true;
}

// False means that the scenario could not be written or the run not started, which ends the whole
// check. A call that failed within a run is a matter for its rows, and still returns true.
bool PlayArrangement(const CheckedArrangement& arrangement, bool dpiAware, const CheckOptions& options, CheckRun* run,
                     std::vector<CheckPicture>* pictures)
{
    // With results in C:\r, the popup's unaware run gets C:\r\popup-unaware\, apart from the aware
    // run's files.
    const std::string folder = options.out + "\\" + arrangement.name + (dpiAware ? "" : "-unaware") + "\\";
    std::vector<ScenarioCall> calls;
    std::string error;
    ReadScenario(arrangement.calls, &calls, &error);
    MakeFoldersFor(folder + "scenario.txt");
    // A picture left there by an earlier check is not this run's.
    DeleteFileA((folder + "timeline.png").c_str());
    CheckRunResult result;
    // The scenario has to be on disk before the run starts, since the run is given only its path.
    if (!WriteWholeFile(folder + "scenario.txt", arrangement.calls) ||
        !RunCheckArrangement(ArrangementArguments(arrangement, dpiAware, options, folder), folder, RunRowsFileName,
                             &result, &error)) {
        fprintf(stderr, "k2vhost check: %s\n", error.empty() ? ("cannot write " + folder).c_str() : error.c_str());
        return false;
    }
    // Its rows end where it was ended: no fault of the arrangement's.
    if (result.interrupted)
        return true;
    // Rows from earlier arrangements are already printed: with 3 there before and 2 added,
    // printing starts at index 3.
    const size_t first = run->rows.size();
    TakeArrangementRows(arrangement.name, dpiAware, calls, result, &run->rows);
    for (size_t i = first; i < run->rows.size(); ++i)
        printf("%s\n", CheckRowText(run->rows[i]).c_str());
    // Output sent to a file or pipe is buffered; flushing shows each arrangement's rows as soon as
    // its run is over.
    fflush(stdout);
    CheckRow labelled;
    labelled.arrangement = arrangement.name;
    labelled.dpiAware = dpiAware;
    // The path is listed whether or not the run drew a picture; WriteCheckPicture passes over
    // those it cannot load.
    pictures->push_back({ArrangementLabel(labelled), folder + "timeline.png"});
    return true;
}

// The text and the JSON are required, and failing to write either outranks the verdict. The
// picture is optional and leaves the status as it is.
int WriteResults(const CheckOptions& options, const CheckRun& run, const std::vector<CheckPicture>& pictures)
{
    const std::string text = options.out + "\\check.txt", json = options.out + "\\check.json",
                      picture = options.out + "\\check.png";
    if (!WriteWholeFile(text, CheckText(run)) || !WriteWholeFile(json, CheckJson(run))) {
        fprintf(stderr, "k2vhost check: cannot write %s\n", text.c_str());
        return ExitCannotRun;
    }
    if (WriteCheckPicture(picture, pictures))
        printf("k2vhost check: %s, %s and %s\n", text.c_str(), json.c_str(), picture.c_str());
    else
        printf("k2vhost check: %s and %s; no run made a picture\n", text.c_str(), json.c_str());
    return run.passed ? ExitAsExpected : ExitCallFailed;
}

}  // namespace

int RunCheck(int argc, char** argv, const char* defaultDll)
{
    CheckOptions options;
    int status = ExitAsExpected;
    if (!ReadCheckOptions(argc, argv, &options, &status))
        return status;
    // A full path names the same file for this process and for every run, whatever the current
    // folder.
    options.dll = FullPath(options.dll.empty() ? defaultDll : options.dll);
    std::string error;
    // Tested before any folder is made, so a wrong DLL leaves no results behind.
    if (!IsThePlugin(options.dll, &error)) {
        fprintf(stderr, "k2vhost check: %s\n", error.c_str());
        return ExitCannotRun;
    }
    options.out = FullPath(options.out.empty() ? FolderNamedForNow() : options.out);
    // Left empty when not given, because ArrangementArguments takes emptiness as the sign to omit
    // the option.
    if (!options.screenLog.empty())
        options.screenLog = FullPath(options.screenLog);
    if (!options.screenSnapshots.empty())
        options.screenSnapshots = FullPath(options.screenSnapshots);
    // Aware, so that the desktop's own DPI is read, not the 96 it is scaled from.
    DeclareDpiAware();
    CatchInterruption();
    CheckRun run;
    run.dll = options.dll;
    run.desktopDpi = DesktopDpi();
    printf("k2vhost check: %s, the desktop at %u DPI; each arrangement's run in %s\n", options.dll.c_str(),
           run.desktopDpi, options.out.c_str());
    printf("%s\n", CheckHeader().c_str());
    std::vector<CheckPicture> pictures;
    for (const bool dpiAware : {true, false}) {
        // At 96 DPI nothing is scaled and an unaware host would see the same desktop. A desktop at
        // 144 DPI gets both passes, 12 runs in place of 6.
        if (!dpiAware && run.desktopDpi <= 96)
            break;
        for (const CheckedArrangement& arrangement : Arrangements) {
            if (!PlayArrangement(arrangement, dpiAware, options, &run, &pictures))
                return ExitCannotRun;
            // PlayArrangement returns true for an interrupted run, so the interruption has to be
            // asked for here; this also catches one that came just after a run ended.
            if (WasInterrupted()) {
                fprintf(stderr, "k2vhost check: interrupted; the arrangements' runs so far in %s\n",
                        options.out.c_str());
                return ExitInterrupted;
            }
        }
    }
    // Set before WriteResults, which passes the whole CheckRun to the text and JSON and takes the
    // exit status from this field.
    run.passed = HostsArrangementsPassed(run.rows);
    printf("%s\n", ReachesTheScreenLine(run.rows).c_str());
    return WriteResults(options, run, pictures);
}
