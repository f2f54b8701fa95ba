/*
 * Runs a host program under Wine with a screen watcher, and any companions, as child processes,
 * and gathers their output into one ScreenHostRun. The RunScreenHost variants all end in
 * RunBesideTheWatcher, which starts the watcher, the companions and the host in that order, waits
 * for the host to exit, then stops the companions and last the watcher. Output files are read only
 * after their writer has ended. The host's call times and the watcher's log share one Unix clock,
 * so ShownAt and FindCodeOnScreen can set one against the other.
 */
#include "screen_host_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/clock.h"
#include "support/text_file.h"

extern char** environ;

namespace {

std::string ReadText(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, &text);
    return text;
}

bool SameName(const std::string& entry, const std::string& assignment)
{
    // The '=' is part of the comparison, so "WINEDEBUG=err+all" compares 10 characters and does
    // not match "WINEDEBUGGER=x". Each assignment must hold a '=': without one, npos + 1 wraps to
    // 0 and every entry would match.
    const size_t name = assignment.find('=') + 1;
    return entry.compare(0, name, assignment, 0, name) == 0;
}

// The child gets our environment with `extraEnv` in place of the same names.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& outPath = "", const std::string& errPath = "")
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!outPath.empty())
        posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!errPath.empty())
        posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The replacements go in first and inherited entries of the same names are left out, so the
    // child does not see two values for one name.
    std::vector<std::string> env = extraEnv;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || SameName(*entry, extra);
        if (!replaced)
            env.push_back(*entry);
    }
    // These arrays point into the strings of `args` and `env`, so `env` must be complete before
    // the first pointer is taken: a later push_back could move its strings.
    std::vector<char*> argv, envp;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // posix_spawnp returns an error number and may leave the pid unspecified on failure, so -1 is
    // set again there. It looks the program up on PATH, which is how plain "wine" is found.
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Blocks without a time limit and reaps the child. A child ended by a signal has no exit status
// and gives -1.
int WaitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ReadHostTimes(ScreenHostRun* run)
{
    // A space in the format also matches a newline, so "call_start 100", then "call_end 250 result
    // 0" on the next line, gives all three numbers. The search also hits the tail of
    // "next_call_start", but "next_call_end" then fails to match, only one number is read and the
    // loop stops. So does a call with no end printed.
    for (size_t at = run->hostOut.find("call_start"); at != std::string::npos;
         at = run->hostOut.find("call_start", at + 1)) {
        long long start = 0, end = 0;
        HostCall call;
        if (sscanf(run->hostOut.c_str() + at, "call_start %lld call_end %lld result %ld", &start, &end,
                   &call.result) != 3)
            break;
        call.start = start;
        call.end = end;
        run->calls.push_back(call);
    }
    if (!run->calls.empty()) {
        run->callStart = run->calls[0].start;
        run->callEnd = run->calls[0].end;
        run->result = run->calls[0].result;
    }
}

// RunScreenHost removes these by name before its rmdir, which fails on a folder that is not empty:
// a new file written by the run must be added here.
const char* const RunFiles[] = {"screen.log", "screen.rgb", "ready", "host.out", "host.err"};

bool HoldsSomething(const std::string& path)
{
    struct stat file;
    return stat(path.c_str(), &file) == 0 && file.st_size > 0;
}

// The screen settles within this after the host's last call: the watcher
// and the companions watch until then.
enum : int64_t { AfterTheLastCallUs = 100000, CoverWithinUs = 30000000 };

void WaitUntil(int64_t unixUs)
{
    // usleep may return early on a signal, so the clock is read again each time. A moment already
    // past returns at once.
    for (int64_t now = UnixMicrosecondsNow(); now < unixUs; now = UnixMicrosecondsNow())
        usleep(useconds_t(unixUs - now));
}

bool IsReady(const Companion& companion)
{
    return companion.coveredUntilUs ? companion.coveredUntilUs() > 0 : HoldsSomething(companion.readyFile);
}

// A recorder has recorded past `unixUs`, waited for up to CoverWithinUs; a
// companion that does not say how far it has got watches live.
bool CoveredUntil(const Companion& companion, int64_t unixUs)
{
    if (!companion.coveredUntilUs)
        return true;
    // The limit counts from this call, so each recorder gets its own 30 s.
    const int64_t giveUpUs = UnixMicrosecondsNow() + CoverWithinUs;
    while (companion.coveredUntilUs() <= unixUs) {
        if (UnixMicrosecondsNow() > giveUpUs)
            return false;
        usleep(20000);
    }
    return true;
}

// The run's files go to `dir`: the watcher's log and snapshots as
// screen.log and screen.rgb, the host's output and Wine's log of it as
// host.out and host.err. The companions start once the watcher is ready.
ScreenHostRun RunBesideTheWatcher(const std::string& dir, const std::string& hostPath, const std::string& target,
                                  const std::vector<std::string>& calls, const std::vector<Companion>& companions = {},
                                  bool* companionsReady = nullptr)
{
    ScreenHostRun run;
    run.folder = dir;
    const std::string log = dir + "/screen.log", ready = dir + "/ready";
    const std::vector<std::string> watchArgs = {EnvOr("K2V_SCREEN_WATCH"), "--out", log, "--ready", ready,
                                                "--snapshots", dir + "/screen.rgb"};
    unlink(ready.c_str());  // a folder's earlier run must not pass for this one's watcher
    const pid_t watcher = Spawn(watchArgs, {});
    // Up to 500 waits of 10 ms, about 5 s, for the file to exist; the run goes on after that
    // either way.
    for (int i = 0; i < 500 && access(ready.c_str(), F_OK) != 0; ++i)
        usleep(10000);
    std::vector<pid_t> started;
    bool allReady = true;
    for (const Companion& companion : companions) {
        // A failed start is kept as -1, so that started[i] stays beside companions[i] in the
        // stopping loop.
        started.push_back(Spawn(companion.args, {}, "", companion.errPath));
        int waited = 0;
        // Ready on the 200th look leaves `waited` at 199; only running out, after about 10 s,
        // leaves it at 1000. The next companion is not started until this wait ends.
        for (; waited < 1000 && !IsReady(companion); ++waited)
            usleep(10000);
        allReady = allReady && waited < 1000;
    }
    if (companionsReady != nullptr)
        *companionsReady = allReady;
    std::vector<std::string> hostArgs = {"wine", hostPath, target};
    hostArgs.insert(hostArgs.end(), calls.begin(), calls.end());
    const pid_t host = Spawn(hostArgs,
                             {"WINE_D3D_CONFIG=renderer=" + EnvOr("K2V_RENDERER", "no3d"),
                              "WINEDEBUG=err+all,fixme+d3d"},
                             dir + "/host.out", dir + "/host.err");
    run.hostExit = host > 0 ? WaitFor(host) : -1;
    run.hostOut = ReadText(dir + "/host.out");
    run.wineLog = ReadText(dir + "/host.err");
    ReadHostTimes(&run);
    // With the last call ending at 5000000, the screen counts as settled at 5100000. A host that
    // stayed open longer than that after its call makes the wait below return at once.
    const int64_t settledUs = (run.calls.empty() ? UnixMicrosecondsNow() : run.calls.back().end) + AfterTheLastCallUs;
    WaitUntil(settledUs);
    for (size_t i = 0; i < started.size(); ++i) {
        // kill with -1 would signal every process this user may signal, so a companion that never
        // started must be skipped.
        if (started[i] <= 0)
            continue;
        if (!CoveredUntil(companions[i], settledUs))
            run.companionsLate += (run.companionsLate.empty() ? "" : ", ") + companions[i].args[0];
        kill(started[i], SIGTERM);
        WaitFor(started[i]);
    }
    if (watcher > 0) {
        // The watcher is stopped and reaped before its log is read, so nothing is still being
        // written to it.
        kill(watcher, SIGTERM);
        WaitFor(watcher);
    }
    std::string error;
    if (!ReadScreenLogFile(log, &run.screen, &error))
        fprintf(stderr, "%s\n", error.c_str());
    return run;
}

}  // namespace

std::string EnvOr(const char* name, const char* fallback)
{
    // A variable that is set but empty counts as set and gives "", not the fallback.
    const char* value = getenv(name);
    return value ? value : fallback;
}

bool SetDesktopDpi(int dpi)
{
    const pid_t script = Spawn({K2V_DESKTOP_DPI_SCRIPT, std::to_string(dpi)}, {});
    return script > 0 && WaitFor(script) == 0;
}

ScreenHostRun RunScreenHost(const std::string& target, const std::string& call)
{
    return RunScreenHost(target, std::vector<std::string>{call});
}

ScreenHostRun RunScreenHost(const std::string& target, const std::vector<std::string>& calls)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array. On failure
    // the caller gets a default run, with hostExit and result at -1.
    char dir[] = "/tmp/k2v-screen-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return ScreenHostRun();
    const ScreenHostRun run = RunBesideTheWatcher(dir, EnvOr("K2V_SCREEN_HOST"), target, calls);
    for (const char* name : RunFiles)
        unlink((run.folder + "/" + name).c_str());
    rmdir(dir);
    return run;
}

ScreenHostRun RunScreenHostIn(const std::string& dir, const std::string& hostPath, const std::string& target,
                        const std::vector<std::string>& calls)
{
    return RunBesideTheWatcher(dir, hostPath, target, calls);
}

ScreenHostRun RunScreenHostBeside(const std::string& dir, const std::string& hostPath, const std::string& target,
                                  const std::vector<std::string>& calls, const std::vector<Companion>& companions,
                                  bool* ready)
{
    return RunBesideTheWatcher(dir, hostPath, target, calls, companions, ready);
}

int RunProgram(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath)
{
    const pid_t program = Spawn(args, {}, outPath, errPath);
    // The test matters because waitpid with -1 would wait for any child at all.
    return program > 0 ? WaitFor(program) : -1;
}

// Takes the last line in log order that qualifies: with changes at 100, 200 and 300, time 250 or
// 200 gives the one at 200, and time 50 gives nullptr. The pointer is into `screen`, which must
// outlive it.
const ScreenLine* ShownAt(const ScreenLog& screen, int64_t time)
{
    const ScreenLine* shown = nullptr;
    for (const ScreenLine& line : screen.lines)
        if (line.atUs <= time)
            shown = &line;
    return shown;
}

bool FindCodeOnScreen(const ScreenHostRun& run, SeenCode code, int64_t* appeared, int64_t* gone)
{
    return FindCodeOnScreen(run.screen, run.callStart, code, appeared, gone);
}

// Any name but "gl" is checked as the renderer without 3D.
bool RendererRan(const std::string& renderer, const std::string& wineLog)
{
    if (renderer == "gl")  // and a context was made: the card's name comes from it
        return wineLog.find("Using the OpenGL renderer") != std::string::npos &&
               wineLog.find("GL_RENDERER") != std::string::npos;
    return wineLog.find("Disabling 3D support") != std::string::npos;
}
