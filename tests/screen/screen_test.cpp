// What reached the screen: each painting call made by a single-threaded host
// that handles no messages while it runs, judged on the screen watcher's log
// of the X screen, read from outside Wine. Runs inside a Wine session
// (script/with-wine); see screen_host_run.h.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <ostream>
#include <string>

#include "K2VXJQ_DD.h"
#include "judge/expectations.h"
#include "kept_runs.h"
#include "screen_host_run.h"

namespace {

// A run of the screen test host whose files stay if the test fails.
ScreenHostRun Watched(const std::string& target, const std::string& call)
{
    return RunScreenHostIn(NewRunFolder(), EnvOr("K2V_SCREEN_HOST"), target, {call});
}

// The limits every verdict on a call gives it (expectations.h): a busy
// machine holds the host's thread and the X server up for tens of
// milliseconds (measured under load: a surface code 124 ms after its call's
// start), which is the machine's doing, not the plug-in's.
enum : int64_t {
    AppearsWithinUs = int64_t(AppearsWithin) * 1000,  // of the call's start
    HoldShortByUs = int64_t(HoldShortBy) * 1000,
    BackWithinUs = int64_t(ScreenSettlesMs) * 1000,  // of the call's return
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

// What Wine 10 without 3D does to a surface code whatever the plug-in does:
// the same steps made by the host alone (the save lock, copy, unlock, device
// context, ten fills, release, then the hold) end the same way, and the test
// checks that they do. Each is told in the test's output and checked to be
// what it is, so that a Wine that mends it fails the check and the case runs
// whole again.
enum WineLimit { NoLimit, FrontBufferUnlockCrashes, PrimaryWithoutWindowPutBack };

WineLimit KnownWineLimit(const ScreenCase& c)
{
    if (EnvOr("K2V_WINE", "8") != "10" || EnvOr("K2V_RENDERER", "no3d") != "no3d")
        return NoLimit;
    if (strcmp(c.target, "fullscreen-flip") == 0)
        return FrontBufferUnlockCrashes;
    if (strcmp(c.target, "nowindow") == 0)
        return PrimaryWithoutWindowPutBack;
    return NoLimit;
}

const char* LimitText(WineLimit limit)
{
    return limit == FrontBufferUnlockCrashes
               ? "unlocking a flip chain's front buffer after a flip crashes inside Wine's ddraw; "
                 "the host dies in the first unlock, the plug-in's or its own"
               : "on the primary with no window bound, Wine puts the screen's earlier pixels back "
                 "during the hold; the code shows for a few milliseconds at most, the plug-in's "
                 "or a host's own";
}

// Whether a run, of the plug-in's call or of its steps made by the host
// alone, ended as the limit says.
void ExpectLimitShows(WineLimit limit, const ScreenCase& c, const ScreenHostRun& run, const char* whose)
{
    SCOPED_TRACE(whose);
    if (limit == FrontBufferUnlockCrashes) {
        EXPECT_NE(run.hostExit, 0) << "the known limit is gone: " << run.hostOut;
        EXPECT_NE(run.wineLog.find("Unhandled page fault"), std::string::npos) << run.wineLog;
        return;
    }
    ASSERT_EQ(run.hostExit, 0) << run.hostOut << run.wineLog;
    int64_t appeared = 0, gone = 0;
    const bool shown = FindCodeOnScreen(run, c.code, &appeared, &gone);
    EXPECT_TRUE(!shown || gone - appeared < c.holdMs * 1000 - HoldShortByUs)
        << "the known limit is gone: the code stayed " << (gone - appeared) / 1000 << " ms";
}

enum PictureAfter { SamePicture, HostRedrawsStretched };
void ExpectShownForItsHold(const ScreenCase& c, const ScreenHostRun& watched, PictureAfter picture = SamePicture);

class OnTheScreen : public testing::TestWithParam<ScreenCase> {};

// The code's ten rows across the whole width soon after the call starts, for
// its hold, and then the host's picture again (for the popup: what lay
// beneath it) soon after the call returns.
TEST_P(OnTheScreen, CodeShowsForItsHoldAndThePictureComesBack)
{
    const ScreenCase& c = GetParam();
    const WineLimit limit = KnownWineLimit(c);
    const ScreenHostRun watched = Watched(c.target, c.call);
    if (limit != NoLimit) {
        ExpectLimitShows(limit, c, watched, "the plug-in's call");
        ExpectLimitShows(limit, c, Watched(c.target, std::string("inline:") + c.call), "the host's own steps");
        printf("KNOWN LIMIT of Wine 10 without 3D: %s\n", LimitText(limit));
        RecordProperty("known_wine_limit", LimitText(limit));
        return;
    }
    ExpectShownForItsHold(c, watched);
}

// The code exact on the screen for its hold, then the host's picture again.
// With HostRedrawsStretched the host's own window is one the system
// stretches, and once the popup is gone it may draw the host's picture with
// other blends than before: the picture is back when no code is left.
void ExpectShownForItsHold(const ScreenCase& c, const ScreenHostRun& watched, PictureAfter picture)
{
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
    if (picture == SamePicture)
        EXPECT_EQ(after->hash, before->hash) << "the band did not show the host's picture again";
    else
        EXPECT_EQ(after->decoded.code, SeenNothing) << "the code stayed on the screen";
    testing::Test::RecordProperty("appeared_after_ms", std::to_string((appeared - watched.callStart) / 1000));
    testing::Test::RecordProperty("on_screen_ms", std::to_string((gone - appeared) / 1000));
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

// A desktop scaled for DPI, with a host that is not DPI aware, as every
// legacy host is, and with one that declares itself aware. The popup is the
// plug-in's own window and carries its ten exact rows whatever the host
// declared. A surface code is painted on the host's own pixels: where the
// system stretches an unaware host's picture, the watcher must name the
// code stretched, and it must never pass for the code. Wine 8 scales
// nothing: there the popup must be as exact at 144 and 192 DPI as at 96.
struct DpiCase {
    int dpi;
    bool hostAware;
    ScreenCase call;
};

void PrintTo(const DpiCase& c, std::ostream* out)
{
    *out << c.dpi << " DPI, " << (c.hostAware ? "aware" : "unaware") << " host, " << c.call.target << " "
         << c.call.call;
}

std::string DpiCaseName(const testing::TestParamInfo<DpiCase>& info)
{
    return std::to_string(info.param.dpi) + (info.param.hostAware ? "_aware_" : "_unaware_") +
           (info.param.call.call + 6);
}

// The cases come in order of their DPI, and the desktop is scaled anew only
// when it changes: each change starts a new Wine session. The prefix is at
// 96 DPI again after the last case.
class OnAScaledDesktop : public testing::TestWithParam<DpiCase> {
protected:
    static int desktopDpi;

    void SetUp() override
    {
        if (GetParam().dpi != desktopDpi) {
            ASSERT_TRUE(SetDesktopDpi(GetParam().dpi));
            desktopDpi = GetParam().dpi;
        }
        if (GetParam().hostAware)
            setenv("K2V_HOST_DPI_AWARE", "1", 1);
    }
    void TearDown() override { unsetenv("K2V_HOST_DPI_AWARE"); }
    static void TearDownTestSuite()
    {
        if (desktopDpi != 96)
            EXPECT_TRUE(SetDesktopDpi(96)) << "the desktop's scale could not be put back";
        desktopDpi = 0;
    }
};
int OnAScaledDesktop::desktopDpi = 0;

bool SystemStretchesUnawareHosts(int dpi)
{
    return dpi != 96 && EnvOr("K2V_WINE", "8") == "10";
}

// Rows stretched by the system during the call, named as the code they are.
void ExpectStretchedCode(const DpiCase& c, const ScreenHostRun& watched)
{
    ASSERT_EQ(watched.hostExit, 0) << watched.hostOut << watched.wineLog;
    const uint32_t scalePercent = uint32_t(c.dpi * 100 / 96);
    bool stretched = false;
    for (const ScreenLine& line : watched.screen.lines) {
        if (line.atUs < watched.callStart || line.atUs > watched.callEnd)
            continue;
        EXPECT_NE(line.decoded.code, c.call.code) << "a stretched band passed for the code";
        if (line.decoded.code == SeenStretched) {
            stretched = true;
            EXPECT_EQ(line.decoded.stretchedCode, c.call.code);
            EXPECT_EQ(line.decoded.scalePercent, scalePercent);
        }
    }
    EXPECT_TRUE(stretched) << "the watcher named no stretched " << SeenCodeName(c.call.code);
}

TEST_P(OnAScaledDesktop, ThePopupIsExactAndAStretchedSurfaceCodeIsNamed)
{
    const DpiCase& c = GetParam();
    const bool inPopup = strcmp(c.call.target, "window") == 0;
    if (!inPopup && c.dpi != 96 && EnvOr("K2V_WINE", "8") == "8")
        GTEST_SKIP() << "Wine 8 scales no window, but with a scaled desktop's settings it draws an exclusive "
                        "host's picture in the host's smaller metrics under its OpenGL renderer (533 of 800 "
                        "pixels at 144 DPI, the plug-in's rows too): surface codes on a scaled desktop are "
                        "judged on Wine 10";
    const ScreenHostRun watched = Watched(c.call.target, c.call.call);
    const bool stretchesHost = !c.hostAware && SystemStretchesUnawareHosts(c.dpi);
    if (inPopup)
        ExpectShownForItsHold(c.call, watched, stretchesHost ? HostRedrawsStretched : SamePicture);
    else if (!stretchesHost)
        ExpectShownForItsHold(c.call, watched);
    else
        ExpectStretchedCode(c, watched);
}

std::vector<DpiCase> ScaledDesktopCases()
{
    const ScreenCase calls[] = {
        {"fullscreen", "K2V_DDPostStart", SeenStartCode, 1500},
        {"window", "K2V_DDInterlaceStart", SeenInterlaceCode, 1500},
        {"window", "K2V_DDInterlaceStop", SeenStopCode, 1500},
    };
    std::vector<DpiCase> cases;
    for (int dpi : {96, 144, 192})
        for (bool aware : {false, true})
            for (const ScreenCase& call : calls)
                cases.push_back({dpi, aware, call});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Dpi, OnAScaledDesktop, testing::ValuesIn(ScaledDesktopCases()), DpiCaseName);

// A mode change by another program during the start code's hold loses the
// surfaces of a host whose window thread goes on handling its messages
// (fullscreen-lost): the code reached the screen; at the call's end it is
// gone, but the host's picture is not back, as the call's result says, until
// the host restores. (Under Wine 10 the mode change itself repaints the
// screen, 300 ms into the hold.) Then the host's next call shows its code for
// its hold and gets its picture back.
TEST(SurfaceLoss, TheHostsNextCallShowsItsCodeOnceItHasRestoredItsSurfaces)
{
    const ScreenHostRun watched = Watched("fullscreen-lost", "K2V_DDPostStart");
    ASSERT_EQ(watched.hostExit, 0) << watched.hostOut << watched.wineLog;
    EXPECT_EQ(watched.result, long(ErrTargetUnavailable)) << watched.hostOut;
    ExpectRendererRan("fullscreen", watched.wineLog);
    // The host's second call, on the same screen log.
    ScreenHostRun next = watched;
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
    const ScreenHostRun watched = Watched("window", "paint-known-rows");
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
    ASSERT_TRUE(watched.screen.summarised) << "the watcher's log ends without its summary";
    EXPECT_GE(watched.screen.summary.perSecond, 500.0);
}

}  // namespace
