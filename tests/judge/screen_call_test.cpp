#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "judge/screen_call.h"

namespace {

const char Header[] = "# k2v_screen_watch display :5 width 1280 rows 20 clock realtime\n";

ScreenLog Read(const std::string& text)
{
    ScreenLog log;
    std::string error;
    EXPECT_TRUE(AddScreenLogText(&log, text, &error)) << error;
    return log;
}

// Each case is a call that begins at 1000 ms and whose screen has settled at
// 3000 ms, on a log whose times are in milliseconds here for reading.
struct ScreenCase {
    const char* name;
    const char* lines;  // "ms hash code" per line
    SeenCode code;
    double afterMs, onScreenMs;
    bool stillShown, restored;
};

const ScreenCase ScreenCases[] = {
    {"CodeHeldAndBandBack",
     "0 000000000000000a nothing\n1003 000000000000000b StartCode\n2505 000000000000000c nothing\n"
     "2507 000000000000000a nothing\n",
     SeenStartCode, 3, 1502, false, true},
    {"NeverReachedTheScreen", "0 000000000000000a nothing\n", SeenNothing, 0, 0, false, true},
    {"BandLeftBlack",
     "0 000000000000000a nothing\n1010 000000000000000b StopCode\n1510 000000000000000d nothing\n",
     SeenStopCode, 10, 500, false, false},
    {"CodeStillShownAtTheEnd", "0 000000000000000a nothing\n1200 000000000000000b StartCode\n", SeenStartCode,
     200, 1800, true, false},
    // The lines being painted one by one flash an unknown code; the longest
    // code is the one the equipment acts on.
    {"FlashWhilePaintingIsPassedOver",
     "0 000000000000000a nothing\n1002 0000000000000001 unknown red red black black black black black black "
     "black black\n1004 000000000000000b StartCode\n2504 000000000000000a nothing\n",
     SeenStartCode, 4, 1500, false, true},
    // A change in the rows under the code is not a change of code.
    {"ChangeUnderTheCodeKeepsItsTime",
     "0 000000000000000a nothing\n1003 000000000000000b StartCode\n1800 000000000000000e StartCode\n"
     "2503 000000000000000a nothing\n",
     SeenStartCode, 3, 1500, false, true},
    // What happened before the call and after the screen settled is not the call's.
    // On a scaled desktop: the code the host painted, stretched by the system.
    {"StretchedCodeIsWhatTheScreenShowed",
     "0 000000000000000a nothing\n1004 000000000000000b stretched StartCode 1.5x\n"
     "2505 000000000000000a nothing\n",
     SeenStretched, 4, 1501, false, true},
    // A line at the very start of the call, or at the very time the screen
    // settled, is in force then.
    {"SampledAtTheCallsVeryStart",
     "1000 000000000000000a nothing\n1003 000000000000000b StartCode\n2505 000000000000000a nothing\n",
     SeenStartCode, 3, 1502, false, true},
    {"CodeAppearingAsTheScreenSettles", "0 000000000000000a nothing\n3000 000000000000000b StartCode\n",
     SeenStartCode, 2000, 0, true, false},
    // Of two codes on the screen as long, the first.
    {"OfTwoCodesAsLongTheFirst",
     "0 000000000000000a nothing\n1100 000000000000000b StartCode\n1600 000000000000000c StopCode\n"
     "2100 000000000000000a nothing\n",
     SeenStartCode, 100, 500, false, true},
    {"CodeStillShownWithAChangeUnderIt",
     "0 000000000000000a nothing\n1200 000000000000000b StartCode\n1800 000000000000000e StartCode\n",
     SeenStartCode, 200, 1800, true, false},
    {"OnlyTheCallsWindowCounts",
     "500 000000000000000b StartCode\n900 000000000000000a nothing\n3100 000000000000000b StopCode\n",
     SeenNothing, 0, 0, false, true},
};

class JudgeScreenCall : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(JudgeScreenCall, ReadsCodeDelayTimeOnScreenAndBand)
{
    std::string text = Header;
    std::istringstream lines(GetParam().lines);
    std::string line;
    const int64_t originUs = 1766431334000000LL;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        text += std::to_string(originUs + std::stoll(line.substr(0, space)) * 1000) + line.substr(space) + "\n";
    }
    const ScreenLog log = Read(text);
    const ScreenCall call = JudgeScreen(log, originUs + 1000000, originUs + 3000000);
    EXPECT_TRUE(call.sampled);
    EXPECT_EQ(call.seen.code, GetParam().code);
    EXPECT_DOUBLE_EQ(call.afterMs, GetParam().afterMs);
    EXPECT_DOUBLE_EQ(call.onScreenMs, GetParam().onScreenMs);
    EXPECT_EQ(call.stillShown, GetParam().stillShown);
    EXPECT_EQ(call.restored, GetParam().restored);

    // The screen tests' search for a code agrees with the judge wherever the
    // code came and went within the call's window.
    int64_t appearedUs = 0, goneUs = 0;
    const bool found = FindCodeOnScreen(log, originUs + 1000000, GetParam().code, &appearedUs, &goneUs);
    if (GetParam().code != SeenNothing && !GetParam().stillShown) {
        ASSERT_TRUE(found);
        EXPECT_DOUBLE_EQ(double(appearedUs - originUs - 1000000) / 1000.0, GetParam().afterMs);
        EXPECT_DOUBLE_EQ(double(goneUs - appearedUs) / 1000.0, GetParam().onScreenMs);
    } else if (GetParam().stillShown) {
        EXPECT_FALSE(found) << "a code that never left was found to go";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JudgeScreenCall, ::testing::ValuesIn(ScreenCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

// A capture's codec gives the band back in other bytes than before the
// call: on an input's log the band is back when it reads as it did, on a
// screen's only when its bytes are the same.
TEST(JudgeScreenCall, OnAnInputsLogTheBandIsBackWhenItReadsAsBefore)
{
    WatchedInput input;
    input.url = "capture.mkv";
    input.format = "matroska,webm";
    input.pixelFormat = "yuv420p";
    input.width = 1280;
    input.height = 720;
    input.frameRate = "60";
    input.frameUs = 16667;
    const struct {
        const char* after;  // the band once the screen settled
        bool restoredOnTheScreen, restoredOnTheCable;
    } cases[] = {
        {"000000000000000a nothing", true, true},
        {"000000000000000d nothing", false, true},
        {"000000000000000b StopCode", false, false},
        {"000000000000000d unknown red red black black black black black black black black", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        const std::string lines = std::string("1766431334000000 000000000000000a nothing\n"
                                              "1766431335010000 000000000000000b StopCode\n"
                                              "1766431335510000 ") +
                                  c.after + "\n";
        const int64_t startUs = 1766431335000000LL, settledUs = 1766431337000000LL;
        EXPECT_EQ(JudgeScreen(Read(Header + lines), startUs, settledUs).restored, c.restoredOnTheScreen);
        EXPECT_EQ(JudgeScreen(Read(InputLogHeader("k2v_screen_watch", input, 20) + lines), startUs, settledUs).restored,
                  c.restoredOnTheCable);
    }
}

// A frame stamped just before the call may already show its code: the band
// from before the call is the frame before that one. Stamped a frame or more
// before, the code is another's.
TEST(JudgeScreenCall, OnAnInputsLogACodeStampedWithinAFrameBeforeTheCallIsItsOwn)
{
    WatchedInput input;
    input.url = "capture.mkv";
    input.format = "matroska,webm";
    input.pixelFormat = "yuvj422p";
    input.width = 1280;
    input.height = 720;
    input.frameRate = "60";
    input.frameUs = 16667;
    const struct {
        int64_t codeBeforeUs;  // how long before the call the code's frame was stamped
        bool restored;
        double afterMs;
    } cases[] = {{4000, true, -4}, {16666, true, -16.666}, {16667, false, -16.667}, {0, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codeBeforeUs);
        const int64_t startUs = 1766431335000000LL, settledUs = 1766431337000000LL;
        const std::string lines = "1766431334000000 000000000000000a nothing\n" +
                                  std::to_string(startUs - c.codeBeforeUs) + " 000000000000000b StopCode\n" +
                                  "1766431335510000 000000000000000d nothing\n";
        const ScreenCall call = JudgeScreen(Read(InputLogHeader("k2v_screen_watch", input, 20) + lines), startUs,
                                            settledUs);
        EXPECT_EQ(call.restored, c.restored);
        EXPECT_EQ(call.seen.code, SeenStopCode);
        EXPECT_DOUBLE_EQ(call.afterMs, c.afterMs);
        // On a screen sampled about every millisecond the time is the pixels':
        // the code was there before the call, and it is gone after.
        EXPECT_FALSE(JudgeScreen(Read(Header + lines), startUs, settledUs).restored);
    }
}

TEST(JudgeScreenCall, NoSampleBeforeTheCallIsNotSampled)
{
    const ScreenLog log = Read(std::string(Header) + "1766431335000000 000000000000000b StartCode\n");
    EXPECT_FALSE(JudgeScreen(log, 1766431334000000LL, 1766431336000000LL).sampled);
    EXPECT_FALSE(JudgeScreen(Read(Header), 1766431334000000LL, 1766431336000000LL).sampled);
}

TEST(JudgeScreenCall, PointsAtTheLinesOfTheCodeAndOfTheEnd)
{
    const ScreenLog log = Read(std::string(Header) +
                               "500000 0000000000000009 nothing\n"
                               "1000000 000000000000000a nothing\n"
                               "2000000 000000000000000b StopCode\n"
                               "2500000 000000000000000c nothing\n");
    const ScreenCall call = JudgeScreen(log, 1500000, 3000000);
    EXPECT_EQ(call.startLine, 1u);
    EXPECT_EQ(call.codeLine, 2u);
    EXPECT_EQ(call.endLine, 3u);
    EXPECT_EQ(log.lines[call.endLine].snapshot, 3u);
}

// A run is one decoded band: another band of the same kind (unknown rows
// with other colours, a code stretched to another height) ends it, as it
// ends the judge's.
TEST(FindCodeOnScreen, AnotherBandOfTheSameKindEndsTheRun)
{
    const ScreenLog log = Read(std::string(Header) +
                               "1000 000000000000000a nothing\n"
                               "2000 000000000000000b unknown red red green green yellow yellow yellow yellow blue blue\n"
                               "2400 000000000000000c unknown red red red green green yellow yellow yellow yellow blue\n"
                               "3000 000000000000000d stretched StartCode 1.5x\n"
                               "3100 000000000000000e stretched StartCode 1.25x\n"
                               "3150 000000000000000f stretched StopCode 1.25x\n"
                               "4000 000000000000000a nothing\n");
    int64_t appearedUs = 0, goneUs = 0;
    ASSERT_TRUE(FindCodeOnScreen(log, 1500, SeenUnknown, &appearedUs, &goneUs));
    EXPECT_EQ(appearedUs, 2000);
    EXPECT_EQ(goneUs, 2400);
    ASSERT_TRUE(FindCodeOnScreen(log, 2500, SeenStretched, &appearedUs, &goneUs));
    EXPECT_EQ(appearedUs, 3000);
    EXPECT_EQ(goneUs, 3100);
    ASSERT_TRUE(FindCodeOnScreen(log, 3050, SeenStretched, &appearedUs, &goneUs));
    EXPECT_EQ(goneUs, 3150) << "the stop code stretched as far ends the start code's run";
    // A code that appears at the very time the search begins is found.
    ASSERT_TRUE(FindCodeOnScreen(log, 2000, SeenUnknown, &appearedUs, &goneUs));
    EXPECT_EQ(appearedUs, 2000);
    EXPECT_FALSE(FindCodeOnScreen(log, 1500, SeenStartCode, &appearedUs, &goneUs));
    EXPECT_FALSE(FindCodeOnScreen(log, 3200, SeenStretched, &appearedUs, &goneUs)) << "it came before the start";

    // The judge sees the same runs: the longer unknown band is the one it names.
    const ScreenCall call = JudgeScreen(log, 1500, 2900);
    EXPECT_EQ(call.seen.colours, "red red red green green yellow yellow yellow yellow blue");
    EXPECT_DOUBLE_EQ(call.onScreenMs, 0.5);
}

}  // namespace
