/*
 * Runs SignalInWindow, directly and through the exported interlace commands, against a fake
 * platform that records calls, windows, fills and DPI contexts. A signal is checked from two
 * sides: the rows filled on its popup, or on the screen when no popup can be made, and the
 * platform calls around them. ClassAtom carries the registered window class from one signal to the
 * next, so the fixture clears it together with the fake's state. The DPI tests share ExpectRunIn,
 * which reads the call list as one bracket, from entering a context to putting the old one back.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "exports/exports.h"
#include "exports/slot_table.h"
#include "fake_platform.h"
#include "signal/fill_code_line.h"
#include "signal/interlace_window.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"
#include "signal/window_signaller.h"
#include "signal_trace.h"

namespace {

const uint32_t ScreenWidth = 1280;
const ColorRef Black = 0;

class WindowSignaller : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeReset();
        // A non-zero value stands for a class already registered, so one left from an earlier test
        // would keep the signal from registering in the freshly reset fake.
        ClassAtom = 0;
        FakeSetScreen(ScreenWidth, 32);
    }
    void TearDown() override
    {
        EXPECT_EQ(FakeLiveBrushes(), 0);
        EXPECT_EQ(FakeLiveDcs(), 0);
        EXPECT_EQ(FakeLiveWindows(), 0);
        // Counts calls into the procedure of a class left behind by another copy of the library,
        // which a signal must not reach.
        EXPECT_EQ(FakeStaleProcedureCalls(), 0);
        ClassAtom = 0;
        FakeReset();
    }

    // The fills made on a context of the given window (nullptr: the screen).
    static std::vector<Call> FillsOn(const void* owner)
    {
        std::vector<Call> fills;
        for (const Call& call : FakeCalls())
            if (call.op == Op::FillRect && call.owner == owner)
                fills.push_back(call);
        return fills;
    }
    // Takes the list by value and keeps the order of the remaining calls, so the window calls can
    // be compared without the 21 fills and their brushes.
    static std::vector<Op> Without(std::vector<Op> ops, std::initializer_list<Op> dropped)
    {
        for (Op op : dropped)
            ops.erase(std::remove(ops.begin(), ops.end(), op), ops.end());
        return ops;
    }
};

bool SameRect(const CodeRect& a, const CodeRect& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

class WindowRows : public WindowSignaller, public ::testing::WithParamInterface<const uint32_t*> {};

TEST_P(WindowRows, ShowTheCodeAboveAsManyBlackRowsThenBlackOut)
{
    const uint32_t* code = GetParam();
    EXPECT_EQ(SignalInWindow(0, code, CodeLineCount, LongHold), ResultOk);

    ASSERT_EQ(FakeWindows().size(), 1u);
    const FakeWindow* window = FakeWindows()[0];
    const std::vector<Call> fills = FillsOn(window);
    // Ten code rows, ten black rows and the closing fill. An ASSERT, because the checks below
    // index the list up to 20.
    ASSERT_EQ(fills.size(), 21u);
    for (uint32_t row = 0; row < 20; ++row) {
        EXPECT_TRUE(SameRect(fills[row].rect, RowRect(row, ScreenWidth))) << "row " << row;
        EXPECT_EQ(fills[row].value, row < 10 ? PaletteColor(code[row]) : Black) << "row " << row;
    }
    // The closing fill blacks out all twenty rows in one rectangle, where a surface signal uses
    // the code's first colour instead.
    EXPECT_TRUE(SameRect(fills[20].rect, CodeRect{0, 0, int32_t(ScreenWidth), 20}));
    EXPECT_EQ(fills[20].value, Black);
    EXPECT_EQ(FakeCount(Op::CreateBrush), 21);
    EXPECT_EQ(FakeCount(Op::DeleteObject), 21);

    // With brushes and fills taken out, this list shows the frame around them. The class is
    // registered before the window is made, and the window's own BeginPaint and EndPaint are over
    // before GetDC. The context from GetDC is kept through the hold and released before WM_CLOSE
    // is sent, and the DPI context goes back last.
    std::vector<Op> expected = {Op::EnterDpiContext, Op::GetModuleHandle,  Op::LoadCursor,    Op::GetStockObject,
                                Op::RegisterClass,   Op::GetSystemMetrics, Op::CreateWindow,  Op::ShowWindow,
                                Op::UpdateWindow,    Op::BeginPaint,       Op::DefWindowProc, Op::EndPaint,
                                Op::GetDC,           Op::GetDeviceCaps,    Op::GetSystemMetrics, Op::Sleep,
                                Op::ReleaseDC,       Op::SendMessage,      Op::DestroyWindow, Op::DefWindowProc,
                                Op::RestoreDpiContext};
    EXPECT_EQ(Without(FakeOps(), {Op::CreateBrush, Op::FillRect, Op::DeleteObject}), expected);
    const std::vector<SeenSignal> seen = SignalsSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].holdMs, LongHold);
    EXPECT_FALSE(window->alive);
}

INSTANTIATE_TEST_SUITE_P(Codes, WindowRows, ::testing::Values(InterlaceCode, StopCode, StartCode));

TEST_F(WindowSignaller, MakesATopmostBorderlessPopupAcrossTheScreen)
{
    EXPECT_EQ(SignalInWindow(0, InterlaceCode, CodeLineCount, 0), ResultOk);

    const WindowClass* record = FakeRegisteredClass("K2VInterlaceClass");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->style, 8u);  // CS_DBLCLKS
    EXPECT_EQ(record->windowProcedure, &InterlaceWndProc);
    EXPECT_EQ(record->classExtra | record->windowExtra, 0);
    EXPECT_EQ(record->instance, FakeExecutableModule());  // the executable's, not the library's
    EXPECT_EQ(record->icon, nullptr);
    EXPECT_EQ(record->cursor, FakeArrowCursor());
    EXPECT_EQ(record->background, FakeWhiteBrush());
    EXPECT_EQ(record->menuName, nullptr);
    EXPECT_NE(ClassAtom, 0);

    const FakeWindow* window = FakeWindows().at(0);
    EXPECT_EQ(window->exStyle, 8u);           // WS_EX_TOPMOST
    EXPECT_EQ(window->style, 0x80000000u);    // WS_POPUP alone
    EXPECT_EQ(window->title, "K2VInterlaceWindow");
    EXPECT_EQ(window->className, "K2VInterlaceClass");
    EXPECT_EQ(window->instance, FakeExecutableModule());
    for (const Call& call : FakeCalls()) {
        if (call.op == Op::CreateWindow) {
            EXPECT_TRUE(SameRect(call.rect, CodeRect{0, 0, int32_t(ScreenWidth), 20}));  // x, y, width, height
        }
        if (call.op == Op::ShowWindow) {
            EXPECT_EQ(call.value, 5u);  // SW_SHOW
        }
        if (call.op == Op::GetDeviceCaps) {
            EXPECT_EQ(call.value, 12u);  // BITSPIXEL
        }
        if (call.op == Op::SendMessage) {
            EXPECT_EQ(call.value, 0x10u);  // WM_CLOSE
        }
    }
}

TEST_F(WindowSignaller, RefusesAFourBitScreenAfterTheFullHold)
{
    FakeSetScreen(ScreenWidth, 4);
    EXPECT_EQ(SignalInWindow(0, InterlaceCode, CodeLineCount, LongHold), ErrFourBitDepth);
    EXPECT_EQ(FakeCount(Op::CreateBrush), 2);  // the refused first row, the closing fill
    // Here the closing fill still lands, unlike on a 4-bit surface, so the popup ends black. The
    // twenty fills that are missing are the code rows and the black rows, given up after the first
    // brush.
    const std::vector<Call> fills = FillsOn(FakeWindows().at(0));
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_TRUE(SameRect(fills[0].rect, CodeRect{0, 0, int32_t(ScreenWidth), 20}));
    EXPECT_EQ(SignalsSeen().at(0).holdMs, LongHold);
    EXPECT_FALSE(FakeWindows()[0]->alive);
}

TEST_F(WindowSignaller, ServesSlotZeroOnly)
{
    // Tries the slots next to 0, then 4 and the largest 32-bit value. The refusal comes before the
    // first platform call, so no class is registered either.
    for (uint32_t slot : {1u, 2u, 3u, 4u, 0xFFFFFFFFu})
        EXPECT_EQ(SignalInWindow(slot, InterlaceCode, CodeLineCount, LongHold), ErrTargetUnavailable);
    EXPECT_TRUE(FakeCalls().empty());
    EXPECT_EQ(ClassAtom, 0);
}

TEST_F(WindowSignaller, RegistersTheClassOnceForManySignals)
{
    EXPECT_EQ(SignalInWindow(0, InterlaceCode, CodeLineCount, 0), ResultOk);
    EXPECT_EQ(SignalInWindow(0, StopCode, CodeLineCount, 0), ResultOk);
    EXPECT_EQ(FakeCount(Op::RegisterClass), 1);
    ASSERT_EQ(FakeWindows().size(), 2u);
    EXPECT_NE(FakeWindows()[0], FakeWindows()[1]);
}

// Without a window the rows land on the screen's context in the same place.
TEST_F(WindowSignaller, PaintsOnTheScreenWhenNoWindowCanBeMade)
{
    struct {
        Op failing;
        int registrations;
    } cases[] = {{Op::RegisterClass, 1}, {Op::CreateWindow, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(OpName(c.failing));
        // SetUp runs once for the whole test, so each case restores the starting state by hand
        // before it arms its failure.
        FakeReset();
        ClassAtom = 0;
        FakeSetScreen(ScreenWidth, 32);
        FakeFail(c.failing, 1);

        EXPECT_EQ(SignalInWindow(0, InterlaceCode, CodeLineCount, LongHold), ResultOk);
        EXPECT_TRUE(FakeWindows().empty());
        const std::vector<Call> fills = FillsOn(nullptr);
        ASSERT_EQ(fills.size(), 21u);
        EXPECT_EQ(fills[9].value, PaletteColor(InterlaceCode[9]));
        EXPECT_EQ(FakeCount(Op::Sleep), 1);
        EXPECT_EQ(FakeCount(Op::UnregisterClass), 0) << "only a class left behind is replaced";
        EXPECT_EQ(FakeCount(Op::RegisterClass), c.registrations);

        // The next signal tries again and gets its window.
        EXPECT_EQ(SignalInWindow(0, InterlaceCode, CodeLineCount, 0), ResultOk);
        EXPECT_EQ(FakeWindows().size(), 1u);
        // The count covers both signals. After a failed registration the next signal has to
        // register again, 1 + 1 = 2; after a failed window the class is already there, so the
        // count stays 1.
        EXPECT_EQ(FakeCount(Op::RegisterClass), c.failing == Op::RegisterClass ? 2 : 1);
    }
}

// A copy of the library loaded earlier in the process left its class behind.
TEST_F(WindowSignaller, ReplacesAClassLeftBehind)
{
    FakeRegisterStaleClass("K2VInterlaceClass");
    EXPECT_EQ(SignalInWindow(0, InterlaceCode, CodeLineCount, 0), ResultOk);
    // The first registration is refused because the name is taken; the old class is then
    // unregistered and the second registration succeeds.
    EXPECT_EQ(FakeCount(Op::RegisterClass), 2);
    EXPECT_EQ(FakeCount(Op::UnregisterClass), 1);
    ASSERT_NE(FakeRegisteredClass("K2VInterlaceClass"), nullptr);
    EXPECT_EQ(FakeRegisteredClass("K2VInterlaceClass")->windowProcedure, &InterlaceWndProc);
    ASSERT_EQ(FakeWindows().size(), 1u);
    EXPECT_EQ(FillsOn(FakeWindows()[0]).size(), 21u);
    EXPECT_TRUE(FillsOn(nullptr).empty());
}

// The signal runs in the DPI context entered first, and the last call puts
// back the one the host's thread was in: every call in between, from the
// first read of the screen's width to the close, is made in the entered one.
// With nothing entered, nothing goes back and the calls run in the host's.
void ExpectRunIn(bool entersContext, FakeDpi during, FakeDpi host)
{
    const std::vector<Call>& calls = FakeCalls();
    ASSERT_GE(calls.size(), 3u);
    const Call& enter = calls.front();
    const Call& restore = calls.back();
    ASSERT_EQ(enter.op, Op::EnterDpiContext);
    ASSERT_EQ(restore.op, Op::RestoreDpiContext);
    EXPECT_EQ(FakeCount(Op::EnterDpiContext), 1);
    EXPECT_EQ(FakeCount(Op::RestoreDpiContext), 1);
    // Entering returns the context the thread was in before, so the handle is the host's; a null
    // one means that nothing was entered.
    EXPECT_EQ(enter.object, entersContext ? FakeDpiHandle(host) : nullptr);
    EXPECT_EQ(restore.object, enter.object) << "the previous context, or nothing, is what goes back";
    for (size_t i = 1; i + 1 < calls.size(); ++i)
        EXPECT_EQ(calls[i].threadDpi, during) << i << ": " << OpName(calls[i].op);
    // The fake notes the context a call is made in, so the restore itself still shows the one the
    // signal ran in; the thread is back in the host's after it.
    EXPECT_EQ(restore.threadDpi, during);
    EXPECT_EQ(FakeThreadDpi(), host);
}

// On every path: the popup made, no class, no window, no device context, a
// screen of 4 bits per pixel.
TEST_F(WindowSignaller, RunsInThePerMonitorContextAndPutsTheHostsBackOnEveryPath)
{
    const struct {
        const char* path;
        std::vector<Op> failing;
        uint32_t screenBits;
        FakeDpi host;
        int32_t result;
    } cases[] = {
        {"popup", {}, 32, FakeDpi::Unaware, ResultOk},
        {"popup, host system aware", {}, 32, FakeDpi::SystemAware, ResultOk},
        {"popup, host per-monitor aware", {}, 32, FakeDpi::PerMonitorAwareV2, ResultOk},
        {"no class", {Op::RegisterClass}, 32, FakeDpi::Unaware, ResultOk},
        {"no window", {Op::CreateWindow}, 32, FakeDpi::Unaware, ResultOk},
        {"no device context", {Op::GetDC}, 32, FakeDpi::SystemAware, ResultOk},
        {"no brush, no fill", {Op::CreateBrush, Op::FillRect}, 32, FakeDpi::Unaware, ResultOk},
        {"4 bits per pixel", {}, 4, FakeDpi::Unaware, ErrFourBitDepth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FakeReset();
        ClassAtom = 0;
        FakeSetScreen(ScreenWidth, c.screenBits);
        FakeSetThreadDpi(c.host);
        // Fails these calls on all attempts, so the path stays broken to the end of the signal and
        // the context still has to go back.
        for (Op failing : c.failing)
            FakeFailAlways(failing);

        EXPECT_EQ(SignalInWindow(0, InterlaceCode, CodeLineCount, LongHold), c.result);
        ExpectRunIn(true, FakeDpi::PerMonitorAwareV2, c.host);
        // The width is read once for the popup and once for the rows. With a popup that is 1 + 1 =
        // 2; with no class there is no CreateWindow call and 1 read is left. A CreateWindow that
        // fails still counts.
        EXPECT_EQ(FakeCount(Op::GetSystemMetrics), FakeCount(Op::CreateWindow) + 1);
        EXPECT_EQ(SignalsSeen().size(), 1u);
    }
}

// The newest aware context the system accepts; none where it has no call
// for a thread's context or refuses every one, and then nothing goes back.
TEST_F(WindowSignaller, EntersTheNewestAwareContextTheSystemHas)
{
    const FakeDpi V2 = FakeDpi::PerMonitorAwareV2, V1 = FakeDpi::PerMonitorAware, System = FakeDpi::SystemAware,
                  Unaware = FakeDpi::Unaware;
    // The refused list grows from the newest context down. Refusing v2 leaves v1, refusing both
    // leaves system aware, and refusing all three leaves the thread in the host's own context.
    const struct {
        const char* system;
        bool lacksCall;
        std::vector<FakeDpi> refused;
        FakeDpi host;
        bool entersContext;
        FakeDpi during;
    } cases[] = {
        {"Windows 10 from 1703", false, {}, Unaware, true, V2},
        {"Windows 10 1607 and Wine 8: no v2", false, {V2}, Unaware, true, V1},
        {"system aware alone", false, {V2, V1}, Unaware, true, System},
        {"refuses every aware context", false, {V2, V1, System}, Unaware, false, Unaware},
        {"refuses every aware context, host system aware", false, {V2, V1, System}, System, false, System},
        {"Windows 7 and 8.1: no call", true, {}, Unaware, false, Unaware},
        {"Windows 7 and 8.1: no call, host system aware", true, {}, System, false, System},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        FakeReset();
        ClassAtom = 0;
        FakeSetScreen(ScreenWidth, 32);
        FakeSetThreadDpi(c.host);
        // A system without the call and one that refuses the three contexts end alike: nothing is
        // entered, and the restore is recorded with a null handle.
        if (c.lacksCall)
            FakeLackThreadDpiCall();
        for (FakeDpi refused : c.refused)
            FakeRefuseDpi(refused);

        EXPECT_EQ(SignalInWindow(0, InterlaceCode, CodeLineCount, LongHold), ResultOk);
        ExpectRunIn(c.entersContext, c.during, c.host);
        ASSERT_EQ(FakeWindows().size(), 1u);
        EXPECT_EQ(FillsOn(FakeWindows()[0]).size(), 21u) << "the signal itself is the same";
    }
}

TEST_F(WindowSignaller, ReadsOnlyLineCountEntriesOfTheCode)
{
    const uint32_t shortCode[3] = {5, 6, 4};
    EXPECT_EQ(SignalInWindow(0, shortCode, 3, 20), ResultOk);
    // Three lines bring three black rows, not ten: the black part follows the line count as well.
    const std::vector<ColorRef> rows = {PaletteColor(5), PaletteColor(6), PaletteColor(4), Black, Black, Black};
    EXPECT_EQ(SignalsSeen().at(0).lineColors, rows);

    FakeReset();
    ClassAtom = 0;
    // With no lines the hold still runs and the closing fill is still made, with a height of 2 x 0
    // = 0.
    EXPECT_EQ(SignalInWindow(0, shortCode, 0, 20), ResultOk);
    EXPECT_TRUE(SignalsSeen().at(0).lineColors.empty()) << "no row before the hold";
    EXPECT_EQ(SignalsSeen().at(0).holdMs, 20u);
    const std::vector<Call> fills = FillsOn(FakeWindows().at(0));
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_TRUE(SameRect(fills[0].rect, CodeRect{0, 0, int32_t(ScreenWidth), 0}));
}

// The three commands: which code, how long, and that the slot table is not theirs.
struct CommandCase {
    const char* name;
    // One signature for commands that take different arguments; a lambda without captures converts
    // to this pointer.
    int32_t (*call)(uint32_t slot);
    const uint32_t* code;
};

const CommandCase Commands[] = {
    {"start", [](uint32_t slot) { return K2V_DDInterlaceStart(0xABCD, slot); }, InterlaceCode},
    {"stop", [](uint32_t slot) { return K2V_DDInterlaceStop(0xABCD, slot); }, StopCode},
    {"reversed 0", [](uint32_t slot) { return K2V_DDInterlaceReversed(0xABCD, slot, 0); }, InterlaceCode},
    {"reversed 1", [](uint32_t slot) { return K2V_DDInterlaceReversed(0xABCD, slot, 1); }, InterlaceCode},
};

TEST_F(WindowSignaller, CommandsSendTheirCodeForTheLongHoldAndLeaveTheSlotsAlone)
{
    // Together the two arrays give the four slots the four pairings of initialised and shown, from
    // 0 and 0 in slot 0 to 1 and 1 in slot 3, so a command that set or cleared an entry would
    // show.
    const uint32_t initialized[SlotCount] = {0, 1, 0, 1};
    const uint32_t shown[SlotCount] = {0, 0, 1, 1};
    for (const CommandCase& c : Commands) {
        SCOPED_TRACE(c.name);
        FakeReset();
        memcpy(SlotInitialized, initialized, sizeof initialized);
        memcpy(SlotCodeShown, shown, sizeof shown);

        EXPECT_EQ(c.call(0), ResultOk);
        const std::vector<SeenSignal> seen = SignalsSeen();
        ASSERT_EQ(seen.size(), 1u);
        // The trace holds 20 rows, since the black ones are painted before the hold too; the first
        // ten are the code.
        EXPECT_EQ(std::vector<ColorRef>(seen[0].lineColors.begin(), seen[0].lineColors.begin() + 10),
                  CodeColors(c.code, CodeLineCount));
        EXPECT_EQ(seen[0].holdMs, LongHold);

        // Slot 1 is marked initialised and slot 2 is not; both are refused, and the unchanged
        // count shows that neither reached the platform.
        const size_t callsForSlotZero = FakeCalls().size();
        EXPECT_EQ(c.call(1), ErrTargetUnavailable);  // initialised or not
        EXPECT_EQ(c.call(2), ErrTargetUnavailable);
        EXPECT_EQ(FakeCalls().size(), callsForSlotZero);
        EXPECT_EQ(memcmp(SlotInitialized, initialized, sizeof initialized), 0);
        EXPECT_EQ(memcmp(SlotCodeShown, shown, sizeof shown), 0);
    }
    // The fixture does not reset these arrays and they outlive the test, so they are cleared here
    // for the tests that follow.
    memset(SlotInitialized, 0, sizeof SlotInitialized);
    memset(SlotCodeShown, 0, sizeof SlotCodeShown);
}

}  // namespace
