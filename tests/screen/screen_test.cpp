// What reached the screen: each painting call made by a single-threaded host
// that handles no messages while it runs, judged on the screen watcher's log
// of the X screen, read from outside Wine. Runs inside a Wine session
// (script/with-wine) and is told where the host, the watcher and the renderer
// are by the environment: K2V_SCREEN_HOST, K2V_SCREEN_WATCH, K2V_RENDERER.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "band_log.h"

extern char** environ;

namespace {

enum : int64_t {
    AppearsWithinUs = 50000,  // of the call's start
    HoldShortByUs = 20000,
    BackWithinUs = 50000,  // of the call's return
};

std::string Env(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& outPath = "", const std::string& errPath = "")
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!outPath.empty())
        posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!errPath.empty())
        posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = extraEnv;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string inherited = *entry;
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || inherited.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(inherited);
    }
    std::vector<char*> argv, envp;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Watched {
    int hostExit = -1;
    std::string hostOut, hostErr;
    std::vector<LogEntry> screen;
    int64_t callStart = 0, callEnd = 0;
    long result = -1;
    std::string watchSummary;
};

std::string ScratchDir()
{
    char path[] = "/tmp/k2v-screen-XXXXXX";
    return mkdtemp(path) ? path : "/tmp";
}

// The watcher starts first and stops last, so the log covers the host's
// whole life; the host's Wine log says which renderer ran.
Watched RunWatched(const std::vector<std::string>& hostArgs)
{
    Watched watched;
    const std::string dir = ScratchDir(), log = dir + "/screen.log", ready = dir + "/ready";
    const pid_t watcher = Spawn({Env("K2V_SCREEN_WATCH"), "--out", log, "--ready", ready}, {});
    for (int i = 0; i < 500 && access(ready.c_str(), F_OK) != 0; ++i)
        usleep(10000);
    std::vector<std::string> args = {"wine", Env("K2V_SCREEN_HOST")};
    args.insert(args.end(), hostArgs.begin(), hostArgs.end());
    const pid_t host = Spawn(args, {"WINE_D3D_CONFIG=renderer=" + Env("K2V_RENDERER"), "WINEDEBUG=err+all,fixme+d3d"},
                             dir + "/host.out", dir + "/host.err");
    watched.hostExit = host > 0 ? WaitFor(host) : -1;
    usleep(100000);
    if (watcher > 0) {
        kill(watcher, SIGTERM);
        WaitFor(watcher);
    }
    watched.hostOut = ReadText(dir + "/host.out");
    watched.hostErr = ReadText(dir + "/host.err");
    FILE* file = fopen(log.c_str(), "r");
    if (file != nullptr) {
        watched.screen = ReadLog(file);
        fclose(file);
    }
    const std::string text = ReadText(log);
    const size_t summary = text.find("# samples");
    watched.watchSummary = summary == std::string::npos ? "" : text.substr(summary);
    long long start = 0, end = 0;
    const size_t at = watched.hostOut.find("call_start");
    if (at != std::string::npos &&
        sscanf(watched.hostOut.c_str() + at, "call_start %lld call_end %lld result %ld", &start, &end,
               &watched.result) == 3) {
        watched.callStart = start;
        watched.callEnd = end;
    }
    return watched;
}

// The state the screen was in at `time`: the last change before it.
const LogEntry* ShownAt(const std::vector<LogEntry>& screen, int64_t time)
{
    const LogEntry* shown = nullptr;
    for (const LogEntry& entry : screen)
        if (entry.unixMicroseconds <= time)
            shown = &entry;
    return shown;
}

// Only a host that uses DirectDraw loads a renderer.
void ExpectRendererRan(const std::string& target, const std::string& wineLog)
{
    if (target == "window")
        return;
    if (Env("K2V_RENDERER") == "gl") {
        EXPECT_NE(wineLog.find("Using the OpenGL renderer"), std::string::npos) << wineLog;
        EXPECT_NE(wineLog.find("GL_RENDERER"), std::string::npos) << "no OpenGL context was made:\n" << wineLog;
    } else {
        EXPECT_NE(wineLog.find("Disabling 3D support"), std::string::npos) << wineLog;
    }
}

struct ScreenCase {
    const char* target;
    const char* call;
    SeenCode code;
    int64_t holdMs;
};

void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.target << " " << c.call;
}

std::string CaseName(const testing::TestParamInfo<ScreenCase>& info)
{
    std::string name = std::string(info.param.target) + "_" + (info.param.call + 6);  // past "K2V_DD"
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

class OnTheScreen : public testing::TestWithParam<ScreenCase> {};

// The code's ten rows across the whole width soon after the call starts, for
// its hold, and then the host's picture again (for the popup: what lay
// beneath it) soon after the call returns.
TEST_P(OnTheScreen, CodeShowsForItsHoldAndThePictureComesBack)
{
    const ScreenCase& c = GetParam();
    const Watched watched = RunWatched({c.target, c.call});
    ASSERT_EQ(watched.hostExit, 0) << watched.hostOut << watched.hostErr;
    ASSERT_EQ(watched.result, 0) << watched.hostOut;
    ExpectRendererRan(c.target, watched.hostErr);

    const LogEntry* before = ShownAt(watched.screen, watched.callStart);
    ASSERT_NE(before, nullptr) << "the watcher saw nothing before the call";
    EXPECT_EQ(before->code, SeenNothing);

    size_t shown = 0;
    while (shown < watched.screen.size() &&
           (watched.screen[shown].unixMicroseconds < watched.callStart || watched.screen[shown].code != c.code))
        ++shown;
    ASSERT_LT(shown, watched.screen.size()) << SeenCodeName(c.code) << " never reached the screen";
    ASSERT_LT(shown + 1, watched.screen.size()) << "the code never left the screen";
    const int64_t appeared = watched.screen[shown].unixMicroseconds;
    const int64_t gone = watched.screen[shown + 1].unixMicroseconds;
    EXPECT_LE(appeared - watched.callStart, AppearsWithinUs);
    EXPECT_GE(gone - appeared, c.holdMs * 1000 - HoldShortByUs);

    const LogEntry* after = ShownAt(watched.screen, watched.callEnd + BackWithinUs);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->hash, before->hash) << "the band did not show the host's picture again";
    RecordProperty("appeared_after_ms", std::to_string((appeared - watched.callStart) / 1000));
    RecordProperty("on_screen_ms", std::to_string((gone - appeared) / 1000));
}

const ScreenCase PaintingCalls[] = {
    {"fullscreen", "K2V_DDPostStart", SeenStartCode, 1500},
    {"fullscreen", "K2V_DDPostDisplay", SeenStartCode, 1500},
    {"fullscreen", "K2V_DDPrePause", SeenStopCode, 500},
    {"fullscreen", "K2V_DDPreDeinitialize", SeenStopCode, 500},
    {"fullscreen-flip", "K2V_DDPostStart", SeenStartCode, 1500},
    {"fullscreen-flip", "K2V_DDPostDisplay", SeenStartCode, 1500},
    {"fullscreen-flip", "K2V_DDPrePause", SeenStopCode, 500},
    {"fullscreen-flip", "K2V_DDPreDeinitialize", SeenStopCode, 500},
    {"nowindow", "K2V_DDPostStart", SeenStartCode, 1500},
    {"nowindow", "K2V_DDPostDisplay", SeenStartCode, 1500},
    {"nowindow", "K2V_DDPrePause", SeenStopCode, 500},
    {"nowindow", "K2V_DDPreDeinitialize", SeenStopCode, 500},
    {"window", "K2V_DDInterlaceStart", SeenInterlaceCode, 1500},
    {"window", "K2V_DDInterlaceStop", SeenStopCode, 1500},
    {"window", "K2V_DDInterlaceReversed", SeenInterlaceCode, 1500},
};
INSTANTIATE_TEST_SUITE_P(Calls, OnTheScreen, testing::ValuesIn(PaintingCalls), CaseName);

// The watcher itself, on rows the test host paints with GDI at known times:
// each pattern is read as the equipment's table says, at the time the host
// painted it on the clock the host's call times are on, and often enough to
// time a code to within a few milliseconds.
TEST(ScreenWatcher, ReadsKnownRowsAtTheTimeTheyWerePainted)
{
    const Watched watched = RunWatched({"window", "paint-known-rows"});
    ASSERT_EQ(watched.hostExit, 0) << watched.hostOut << watched.hostErr;

    struct Painted {
        const char* label;
        SeenCode code;
        const char* colours;
    };
    const Painted patterns[] = {
        {"painted_start", SeenStartCode, ""},
        {"painted_stop", SeenStopCode, ""},
        {"painted_unknown", SeenUnknown, "blue blue green green yellow yellow yellow yellow green green"},
        {"painted_plain", SeenNothing, ""},
    };
    for (const Painted& pattern : patterns) {
        SCOPED_TRACE(pattern.label);
        long long paintedAt = 0;
        const size_t at = watched.hostOut.find(pattern.label);
        ASSERT_NE(at, std::string::npos) << watched.hostOut;
        sscanf(watched.hostOut.c_str() + at + strlen(pattern.label), " %lld", &paintedAt);
        const LogEntry* seen = ShownAt(watched.screen, paintedAt + 40000);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->code, pattern.code);
        EXPECT_EQ(seen->colours, pattern.colours);
        // The change is stamped after the host's paint, never before it.
        EXPECT_GE(seen->unixMicroseconds, paintedAt - 2000);
        EXPECT_LE(seen->unixMicroseconds, paintedAt + 40000);
    }
    double rate = 0;
    ASSERT_EQ(sscanf(watched.watchSummary.c_str(), "# samples %*u seconds %*f rate %lf", &rate), 1)
        << watched.watchSummary;
    EXPECT_GE(rate, 500.0);
}

}  // namespace
