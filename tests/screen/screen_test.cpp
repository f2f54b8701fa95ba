// What reached the screen: each painting call made by a single-threaded host
// that handles no messages while it runs, judged on the screen watcher's log
// of the X screen, read from outside Wine. Runs inside a Wine session
// (script/with-wine); see watched_run.h.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <ostream>
#include <string>

#include "K2VXJQ_DD.h"
#include "watched_run.h"

namespace {

enum : int64_t {
    AppearsWithinUs = 50000,  // of the call's start
    HoldShortByUs = 20000,
    BackWithinUs = 50000,  // of the call's return
};

// Only a host that uses DirectDraw loads a renderer.
void ExpectRendererRan(const std::string& target, const std::string& wineLog)
{
    if (target != "window")
        EXPECT_TRUE(RendererRan(EnvOr("K2V_RENDERER", "no3d"), wineLog)) << wineLog;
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
    const WatchedRun watched = RunWatched(c.target, c.call);
    ASSERT_EQ(watched.hostExit, 0) << watched.hostOut << watched.wineLog;
    ASSERT_EQ(watched.result, 0) << watched.hostOut;
    ExpectRendererRan(c.target, watched.wineLog);

    const ScreenLine* before = ShownAt(watched.screen, watched.callStart);
    ASSERT_NE(before, nullptr) << "the watcher saw nothing before the call";
    EXPECT_EQ(before->decoded.code, SeenNothing);

    int64_t appeared = 0, gone = 0;
    ASSERT_TRUE(FindCodeOnScreen(watched, c.code, &appeared, &gone))
        << SeenCodeName(c.code) << " never came and went on the screen";
    EXPECT_LE(appeared - watched.callStart, AppearsWithinUs);
    EXPECT_GE(gone - appeared, c.holdMs * 1000 - HoldShortByUs);

    const ScreenLine* after = ShownAt(watched.screen, watched.callEnd + BackWithinUs);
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

// A mode change by another program during the start code's hold loses the
// surfaces of a host whose window thread goes on handling its messages
// (fullscreen-lost): the code reached the screen; at the call's end it is
// gone, but the host's picture is not back, as the call's result says, until
// the host restores. (Under Wine 10 the mode change itself repaints the
// screen, 300 ms into the hold.) Then the host's next call shows its code for
// its hold and gets its picture back.
TEST(SurfaceLoss, TheHostsNextCallShowsItsCodeOnceItHasRestoredItsSurfaces)
{
    const WatchedRun watched = RunWatched("fullscreen-lost", "K2V_DDPostStart");
    ASSERT_EQ(watched.hostExit, 0) << watched.hostOut << watched.wineLog;
    EXPECT_EQ(watched.result, long(ErrTargetUnavailable)) << watched.hostOut;
    ExpectRendererRan("fullscreen", watched.wineLog);
    // The host's second call, on the same screen log.
    WatchedRun next = watched;
    long long nextStart = 0, nextEnd = 0;
    long nextResult = -1;
    const size_t at = watched.hostOut.find("next_call_start");
    ASSERT_NE(at, std::string::npos) << watched.hostOut;
    ASSERT_EQ(sscanf(watched.hostOut.c_str() + at, "next_call_start %lld next_call_end %lld result %ld", &nextStart,
                     &nextEnd, &nextResult),
              3)
        << watched.hostOut;
    next.callStart = nextStart;
    next.callEnd = nextEnd;
    EXPECT_EQ(nextResult, long(ResultOk));

    const ScreenLine* before = ShownAt(watched.screen, watched.callStart);
    ASSERT_NE(before, nullptr) << "the watcher saw nothing before the call";
    int64_t appeared = 0, gone = 0;
    ASSERT_TRUE(FindCodeOnScreen(watched, SeenStartCode, &appeared, &gone)) << "the first call's code";
    EXPECT_LE(appeared - watched.callStart, AppearsWithinUs);
    const ScreenLine* left = ShownAt(watched.screen, watched.callEnd + BackWithinUs);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->decoded.code, SeenNothing) << "the code was not taken away";
    EXPECT_NE(left->hash, before->hash) << "the host's picture came back, which the call said it could not bring";

    const ScreenLine* restored = ShownAt(watched.screen, next.callStart);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->hash, before->hash) << "the host's picture after its restore";
    ASSERT_TRUE(FindCodeOnScreen(next, SeenStartCode, &appeared, &gone)) << "the next call's code";
    EXPECT_LE(appeared - next.callStart, AppearsWithinUs);
    EXPECT_GE(gone - appeared, 1500 * 1000 - HoldShortByUs);
    const ScreenLine* after = ShownAt(watched.screen, next.callEnd + BackWithinUs);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->hash, before->hash) << "the band did not show the host's picture again";
}

// The watcher itself, on rows the test host paints with GDI at known times:
// each pattern is read as the equipment's table says, at the time the host
// painted it on the clock the host's call times are on, and often enough to
// time a code to within a few milliseconds.
TEST(ScreenWatcher, ReadsKnownRowsAtTheTimeTheyWerePainted)
{
    const WatchedRun watched = RunWatched("window", "paint-known-rows");
    ASSERT_EQ(watched.hostExit, 0) << watched.hostOut << watched.wineLog;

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
        const ScreenLine* seen = ShownAt(watched.screen, paintedAt + 40000);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->decoded.code, pattern.code);
        EXPECT_EQ(seen->decoded.colours, pattern.colours);
        // The change is stamped after the host's paint, never before it.
        EXPECT_GE(seen->atUs, paintedAt - 2000);
        EXPECT_LE(seen->atUs, paintedAt + 40000);
    }
    double rate = 0;
    ASSERT_EQ(sscanf(watched.watchSummary.c_str(), "# samples %*u seconds %*f rate %lf", &rate), 1)
        << watched.watchSummary;
    EXPECT_GE(rate, 500.0);
}

}  // namespace
