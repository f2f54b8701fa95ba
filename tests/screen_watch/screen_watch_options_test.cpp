// k2v_screen_watch's command line: every bad one is refused before anything
// is opened, with exit status 2 and one line on standard error that names
// the option; --help prints every option and exits with 0.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/text_file.h"
#include "screen_host_run.h"

namespace {

struct WatchRun {
    int status = -1;
    std::string out, errors;
};

// Its output in a folder of its own, gone with the run.
WatchRun Watch(const std::vector<std::string>& args)
{
    char dir[] = "/tmp/k2v-watch-options-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    const std::string out = std::string(dir) + "/out.txt", errors = std::string(dir) + "/err.txt";
    std::vector<std::string> command = {K2V_SCREEN_WATCH_BIN};
    command.insert(command.end(), args.begin(), args.end());
    WatchRun run;
    run.status = RunProgram(command, out, errors);
    ReadWholeFile(out, &run.out);
    ReadWholeFile(errors, &run.errors);
    remove(out.c_str());
    remove(errors.c_str());
    rmdir(dir);
    return run;
}

TEST(WatchOptions, EachBadCommandLineIsRefusedNamingTheOption)
{
    // No display is needed: the command line is read before the display is opened.
    const struct {
        std::vector<std::string> args;
        const char* says;  // after "k2v_screen_watch: "
    } cases[] = {
        {{"--seconds", "abc"}, "--seconds: 'abc' is not a number"},
        {{"--seconds", "5s"}, "--seconds: '5s' is not a number"},
        {{"--seconds", "-1"}, "--seconds: '-1' is not at least 0"},
        {{"--seconds", "inf"}, "--seconds: 'inf' is not a number"},
        {{"--rows", "5"}, "--rows: '5' is not at least 10"},
        {{"--rows", "12.5"}, "--rows: '12.5' is not a whole number"},
        {{"--start", "0x10", "--input", "x.mkv"}, "--start: '0x10' is not a whole number"},
        {{"--input", "x.mkv", "--input-option", "=1"}, "--input-option: '=1' is not KEY=VALUE"},
        {{"--seconds"}, "--seconds: "},
        {{"--out", "log", "--ready"}, "--ready: "},
        {{"--second", "1"}, "--second: not an option"},
        {{"--seconds", "1", "stray"}, "stray: an argument it does not take"},
        {{"--input-format", "v4l2"}, "--input-format requires --input"},
        {{"--input", "x.mkv", "--display", ":1"}, "--display excludes --input"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(testing::PrintToString(refused.args));
        const WatchRun run = Watch(refused.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors.rfind(std::string("k2v_screen_watch: ") + refused.says, 0), 0u) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
        EXPECT_EQ(run.out, "");
    }
}

TEST(WatchOptions, HelpListsEveryOptionAndTheExitStatuses)
{
    const WatchRun run = Watch({"--help"});
    EXPECT_EQ(run.status, 0) << run.errors;
    for (const char* option : {"--display NAME", "--rows N", "--seconds S", "--out FILE", "--ready FILE",
                               "--snapshots FILE", "--input URL", "--input-format NAME", "--input-option KEY=VALUE",
                               "--start UNIX_US", "Exit status:", "  11  a live input"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option << " is not in\n" << run.out;
}

}  // namespace
