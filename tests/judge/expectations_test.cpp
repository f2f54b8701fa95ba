#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "K2VXJQ_DD.h"
#include "judge/expectations.h"
#include "model/host_exports.h"
#include "model/scenario.h"

namespace {

const int32_t Ok = ResultOk, BadSlot = ErrBadSlot, TargetUnavailable = ErrTargetUnavailable;

// A scenario that cannot be read is reported with EXPECT_TRUE, because the ASSERT macros return
// without a value and cannot stand in a function that returns a vector. The calling test therefore
// goes on with whatever calls were read.
std::vector<Expectation> ExpectAll(const std::string& text)
{
    std::vector<ScenarioCall> calls;
    std::string error;
    EXPECT_TRUE(ReadScenario(text, &calls, &error)) << error;
    // One model serves the whole scenario. What a call should show depends on the calls before it,
    // so a fresh model for each call would lose every initialisation and every code already shown.
    SlotModel slots;
    std::vector<Expectation> expected;
    for (const ScenarioCall& call : calls)
        expected.push_back(ExpectCall(call, &slots));
    return expected;
}

// The default scenario shows, in order: the start code at the first start
// and at the first display, the stop code at the pause, the start code at the
// second start and none at the displays after it, the stop code at the
// deinitialisation, then the three interlace codes in the popup.
TEST(ExpectCall, DefaultScenarioShowsEachCodeOnceWhereItIsDue)
{
    std::vector<SeenCode> codes;
    std::vector<uint32_t> holds;
    std::vector<Place> places;
    int queueHooks = 0;
    for (const Expectation& expected : ExpectAll(DefaultScenario)) {
        EXPECT_EQ(expected.result, Ok);
        queueHooks += expected.clearsQueueValue ? 1 : 0;
        // Calls that show nothing are left out here, after their result and queue hook were
        // checked, so an index into the three vectors counts codes shown and not calls.
        if (expected.code == SeenNothing)
            continue;
        codes.push_back(expected.code);
        holds.push_back(expected.holdMs);
        places.push_back(expected.place);
    }
    EXPECT_EQ(codes, (std::vector<SeenCode>{SeenStartCode, SeenStartCode, SeenStopCode, SeenStartCode,
                                            SeenStopCode, SeenInterlaceCode, SeenStopCode, SeenInterlaceCode}));
    // The hold does not follow from the code alone: the stop code is held 500 ms on the surface
    // (third and fifth entries) but 1500 ms in the popup window (seventh entry).
    EXPECT_EQ(holds, (std::vector<uint32_t>{1500, 1500, 500, 1500, 500, 1500, 1500, 1500}));
    EXPECT_EQ(places, (std::vector<Place>{OnSurface, OnSurface, OnSurface, OnSurface, OnSurface, InWindow,
                                          InWindow, InWindow}));
    EXPECT_EQ(queueHooks, 4);
}

TEST(ExpectCall, FollowsEachSlotOnItsOwn)
{
    const std::vector<Expectation> expected = ExpectAll(
        "K2V_DDPostStart 0\n"           // never initialised: nothing
        "K2V_DDPostInitializeEx 1\n"
        "K2V_DDPostStart 0\n"           // slot 1's initialisation is not slot 0's
        "K2V_DDPostStart 1\n"
        "K2V_DDPostDisplay 2\n"         // first display of a slot never initialised
        "K2V_DDPreDeinitialize 3\n"     // always the stop code
        "K2V_DDPostInitialize 4\n"
        "K2V_DDPostStart 4\n"
        "K2V_DDInterlaceStart 1\n"
        "K2V_DDPrePause 1\n"
        "K2V_DDPreDeinitialize 2\n"
        "K2V_DDPostDisplay 2\n"         // the deinitialisation cleared the code shown
        "K2V_DDPostInitialize 3\n"
        "K2V_DDPostStart 3\n"            // the last slot's flags, each its own
        "K2V_DDPostDisplay 0\n");       // slot 0's first display, whatever slot 3 did
    struct Row {
        SeenCode code;
        int32_t result, alsoAccepted;
        Place place;
    };
    const Row rows[] = {
        {SeenNothing, Ok, Ok, OnSurface},         {SeenNothing, Ok, Ok, OnSurface},
        {SeenNothing, Ok, Ok, OnSurface},         {SeenStartCode, Ok, Ok, OnSurface},
        {SeenStartCode, Ok, Ok, OnSurface},       {SeenStopCode, Ok, Ok, OnSurface},
        {SeenNothing, BadSlot, BadSlot, OnSurface}, {SeenNothing, Ok, BadSlot, OnSurface},
        {SeenNothing, TargetUnavailable, TargetUnavailable, InWindow}, {SeenStopCode, Ok, Ok, OnSurface},
        {SeenStopCode, Ok, Ok, OnSurface},        {SeenStartCode, Ok, Ok, OnSurface},
        {SeenNothing, Ok, Ok, OnSurface},         {SeenStartCode, Ok, Ok, OnSurface},
        {SeenStartCode, Ok, Ok, OnSurface},
    };
    ASSERT_EQ(expected.size(), sizeof(rows) / sizeof(rows[0]));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].code, rows[i].code) << "call " << i;
        EXPECT_EQ(expected[i].result, rows[i].result) << "call " << i;
        EXPECT_EQ(expected[i].alsoAccepted, rows[i].alsoAccepted) << "call " << i;
        EXPECT_EQ(expected[i].place, rows[i].place) << "call " << i;
    }
}

// Sets only the code and its hold. The result, the place and the queue flag keep their defaults,
// and the verdicts below rely on the default result being ResultOk.
Expectation StartCodeOnSurface()
{
    Expectation expected;
    expected.code = SeenStartCode;
    expected.holdMs = 1500;
    return expected;
}

// The baseline that every JudgeCase changes. Its times lie 2 ms to either side of the 1500 ms
// hold, so even the unchanged case shows that small differences are accepted. Fields not set here
// must default to a good outcome, or the case named AsExpected would fail.
Observation AsExpected()
{
    Observation observed;
    observed.decoded.code = SeenStartCode;
    observed.holdMs = 1498;
    observed.callMs = 1502;
    return observed;
}

struct JudgeCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // with a capture would not convert.
    void (*change)(Observation*);
    const char* verdict;
};

const JudgeCase JudgeCases[] = {
    {"AsExpected", [](Observation*) {}, ""},
    {"WrongResult", [](Observation* s) { s->result = 0x6001D; },
     "returned ErrFourBitDepth, expected ResultOk"},
    {"UnnamedResult", [](Observation* s) { s->result = 7; }, "returned 0x7, expected ResultOk"},
    {"NoCode", [](Observation* s) { s->decoded.code = SeenNothing; }, "showed nothing, expected StartCode"},
    {"WrongCode", [](Observation* s) { s->decoded.code = SeenInterlaceCode; },
     "showed InterlaceCode, expected StartCode"},
    {"UnknownCode",
     [](Observation* s) {
         s->decoded.code = SeenUnknown;
         s->decoded.colours = "red red green green yellow yellow yellow yellow blue blue";
     },
     "showed an unknown code (red red green green yellow yellow yellow yellow blue blue), expected StartCode"},
    // A band the decoder could not be sure of, with the factor its edges gave.
    {"UnreadableScaledBand",
     [](Observation* s) {
         s->decoded.code = SeenUnreadable;
         s->decoded.scalePercent = 141;
         s->decoded.reason = "its last line is blue";
     },
     "showed an unreadable band (scaled 1.41x: its last line is blue), expected StartCode"},
    {"UnreadableBand",
     [](Observation* s) {
         s->decoded.code = SeenUnreadable;
         s->decoded.reason = "row 12 is not one colour across the width, inside the code";
     },
     "showed an unreadable band (row 12 is not one colour across the width, inside the code), expected StartCode"},
    // What the system made of the code in a host that is not DPI aware.
    {"StretchedCode",
     [](Observation* s) {
         s->onScreen = true;
         s->decoded.code = SeenStretched;
         s->decoded.stretchedCode = SeenStartCode;
         s->decoded.scalePercent = 150;
     },
     "StartCode stretched 1.5x: the host's window is scaled for DPI"},
    {"StretchedOtherCode",
     [](Observation* s) {
         s->onScreen = true;
         s->decoded.code = SeenStretched;
         s->decoded.stretchedCode = SeenStopCode;
         s->decoded.scalePercent = 200;
         s->restored = false;
     },
     "expected StartCode, showed StopCode stretched 2x: the host's window is scaled for DPI; band not restored"},
    {"HeldTooShort", [](Observation* s) { s->holdMs = 500; }, "held the code 500 ms, expected 1500 ms"},
    {"HeldTooLong", [](Observation* s) { s->holdMs = 2100; }, "held the code 2100 ms, expected 1500 ms"},
    {"HeldAsShortAsAllowed", [](Observation* s) { s->holdMs = 1400; }, ""},
    {"HeldAsLongAsAllowed", [](Observation* s) { s->holdMs = 2000; }, ""},
    {"ReturnedBeforeTheHold", [](Observation* s) { s->callMs = 1400; },
     "returned after 1400 ms, before its 1500 ms hold"},
    // The host's clock and the hold's may differ by a millisecond.
    {"ReturnedAMillisecondShortOfTheHold", [](Observation* s) { s->callMs = 1499; }, ""},
    {"NotRestored", [](Observation* s) { s->restored = false; }, "band not restored"},
    // Whose pixels the band held is said with the failure.
    {"NotRestoredHeldByWine",
     [](Observation* s) {
         s->restored = false;
         s->bandAfter = "held by Wine, not the plug-in: black in rows 0-9";
     },
     "band not restored (held by Wine, not the plug-in: black in rows 0-9)"},
    // A band put back says nothing of a holder.
    {"RestoredSaysNoHolder", [](Observation* s) { s->bandAfter = "held by the plug-in: its fill"; }, ""},
    {"SeveralFaults",
     [](Observation* s) {
         s->decoded.code = SeenStopCode;
         s->restored = false;
     },
     "showed StopCode, expected StartCode; band not restored"},
    // As the screen watcher saw it.
    {"OnScreenAsExpected", [](Observation* s) { s->onScreen = true; s->afterMs = 3; }, ""},
    {"NeverReachedTheScreen",
     [](Observation* s) {
         s->onScreen = true;
         s->decoded.code = SeenNothing;
     },
     "StartCode never reached the screen"},
    {"ReachedTheScreenLate",
     [](Observation* s) {
         s->onScreen = true;
         s->afterMs = 250;
         s->holdMs = 1450;
     },
     "reached the screen 250 ms after the call began"},
    {"ReachedTheScreenAsLateAsAllowed",
     [](Observation* s) {
         s->onScreen = true;
         s->afterMs = 200;
     },
     ""},
    // Read from 60 fps frames, a hold and a delay are known to within a
    // frame: off by more than allowed, but not by a frame more.
    {"HeldShortWithinAFrameMore", [](Observation* s) { s->resolutionMs = 16.667; s->holdMs = 1384; }, ""},
    {"HeldShortByAFrameMore", [](Observation* s) { s->resolutionMs = 16.667; s->holdMs = 1383; },
     "held the code 1383 ms (to within a frame, 16.7 ms), expected 1500 ms"},
    {"HeldLongWithinAFrameMore", [](Observation* s) { s->resolutionMs = 16.667; s->holdMs = 2016; }, ""},
    {"HeldLongByAFrameMore", [](Observation* s) { s->resolutionMs = 16.667; s->holdMs = 2017; },
     "held the code 2017 ms (to within a frame, 16.7 ms), expected 1500 ms"},
    {"ReachedTheScreenLateWithinAFrame",
     [](Observation* s) {
         s->onScreen = true;
         s->resolutionMs = 16.667;
         s->afterMs = 216.6;
     },
     ""},
    {"ReachedTheScreenLateByAFrameMore",
     [](Observation* s) {
         s->onScreen = true;
         s->resolutionMs = 16.667;
         s->afterMs = 216.7;
     },
     "reached the screen 217 ms (to within a frame, 16.7 ms) after the call began"},
    // Only the screen's log tells when the code reached the screen.
    {"LateInTheHostsOwnReads", [](Observation* s) { s->afterMs = 250; }, ""},
    {"NoSampleBeforeTheCall",
     [](Observation* s) {
         s->onScreen = true;
         s->sampled = false;
         s->restored = false;
     },
     "the screen log has no sample from before the call"},
    // The screen could not be read while the code was due: said so, never
    // that the code missed the screen.
    {"ScreenUnreadWhileTheCodeWasDue",
     [](Observation* s) {
         s->onScreen = true;
         s->decoded.code = SeenNothing;
         s->unread = true;
         s->unreadFromMs = -2;
         s->unreadToMs = 301.5;
         s->unreadWhy = "BitBlt failed, DuplicateOutput returned E_ACCESSDENIED";
     },
     "the screen could not be read from -2 to 302 ms (BitBlt failed, DuplicateOutput returned E_ACCESSDENIED)"},
    {"ScreenUnreadAsTheCallBegan",
     [](Observation* s) {
         s->onScreen = true;
         s->sampled = false;
         s->unread = true;
         s->unreadFromMs = -40;
         s->unreadToMs = 10;
         s->unreadWhy = "BitBlt failed";
     },
     "the screen could not be read from -40 to 10 ms (BitBlt failed)"},
    // The code seen all the same: the time it was unread does not matter.
    {"ScreenUnreadButTheCodeSeen",
     [](Observation* s) {
         s->onScreen = true;
         s->unread = true;
         s->unreadToMs = 5;
     },
     ""},
    {"HostsOwnReadsToldOnFailure",
     [](Observation* s) {
         s->onScreen = true;
         s->decoded.code = SeenNothing;
         s->inHost = "StartCode on the surface for 1499 ms";
     },
     "StartCode never reached the screen (in the host: StartCode on the surface for 1499 ms)"},
    {"HostsOwnReadsUntoldOnSuccess", [](Observation* s) { s->inHost = "band back in memory"; }, ""},
    {"HostsOwnReadsUntoldForWhatTheScreenCannotShow",
     [](Observation* s) {
         s->onScreen = true;
         s->result = 0x60005;
         s->callMs = 1400;
         s->inHost = "band back in memory";
     },
     "returned ErrTargetUnavailable, expected ResultOk; returned after 1400 ms, before its 1500 ms hold"},
    {"CodeLeftOnTheScreen",
     [](Observation* s) {
         s->onScreen = true;
         s->stillShown = true;
         s->restored = false;
         s->inHost = "band not back in the surface's memory";
     },
     "band not restored: the code stayed on the screen (in the host: band not back in the surface's memory)"},
    {"CodeLeftOnTheScreenByThePlugin",
     [](Observation* s) {
         s->onScreen = true;
         s->stillShown = true;
         s->restored = false;
         s->bandAfter = "held by the plug-in: the plug-in's StartCode still in it";
     },
     "band not restored: the code stayed on the screen (held by the plug-in: the plug-in's StartCode still in it)"},
};

class JudgeCall : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeCall, SaysWhatWentWrong)
{
    Observation observed = AsExpected();
    GetParam().change(&observed);
    EXPECT_EQ(Judge(StartCodeOnSurface(), observed), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(Cases, JudgeCall, ::testing::ValuesIn(JudgeCases),
                         [](const ::testing::TestParamInfo<JudgeCase>& info) { return info.param.name; });

// Shares only its name with the fixture above. The parameterised tests are registered as
// Cases/JudgeCall, so GoogleTest does not see two fixture classes in one suite.
TEST(JudgeCall, CodeWhereNoneIsDuePopupLeftOpenAndQueueValueKept)
{
    Expectation queue;
    queue.clearsQueueValue = true;
    Observation observed;
    observed.decoded.code = SeenStopCode;
    EXPECT_EQ(Judge(queue, observed), "showed StopCode, expected nothing; queue value not cleared");
    // Starts afresh so that the stop code of the previous check does not carry over.
    observed = Observation();
    observed.queueValueCleared = true;
    EXPECT_EQ(Judge(queue, observed), "");

    Expectation popup;
    popup.place = InWindow;
    observed = Observation();
    // The same flag reads differently by source: for an expectation in a window it means the popup
    // is still open, but once onScreen is set it means the band.
    observed.restored = false;
    EXPECT_EQ(Judge(popup, observed), "popup window still open");
    observed.onScreen = true;  // the screen tells of the band, whatever left it so
    EXPECT_EQ(Judge(popup, observed), "band not restored");

    Expectation outside;  // a painting hook on a slot outside the table
    outside.alsoAccepted = BadSlot;
    observed = Observation();
    observed.result = BadSlot;
    EXPECT_EQ(Judge(outside, observed), "");
    // A result that is neither of the two accepted ones fails, and the verdict names only the main
    // one, ResultOk.
    observed.result = TargetUnavailable;
    EXPECT_EQ(Judge(outside, observed), "returned ErrTargetUnavailable, expected ResultOk");
}

}  // namespace
