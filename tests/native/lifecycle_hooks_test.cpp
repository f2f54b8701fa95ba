/*
 * Drives the exported hooks against a fake platform and checks what each call returns, how it
 * moves the flags in SlotInitialized and SlotCodeShown, and which signal it paints, as SignalsSeen
 * rebuilds it from the call log. A table covers single calls from a given state; the tests after
 * it cover a whole lifecycle, failed signals and the per-frame calls. Flags and log are global, so
 * the Hooks fixture clears both around each test. Within a test, FakeReset empties the log but
 * leaves the flags, which several checks rely on.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "exports/exports.h"
#include "exports/slot_table.h"
#include "fake_platform.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"
#include "signal_trace.h"

namespace {

// Makes a hook a value that a table row can hold. PrintTo shows it as its position from zero, so
// "hook 8" in a failure is PostDisplay; a new entry in the middle shifts those numbers.
enum class Hook {
    PostInitialize,
    PostInitializeEx,
    PreDeinitialize,
    PreStart,
    PostStart,
    PreQueue,
    PostQueue,
    PreDisplay,
    PostDisplay,
    PrePause,
    PostPause,
    Configure,
    PreDisplayRect,
};

int32_t CallHook(Hook hook, uint32_t slot, HostSurface* format, HostSurface* target)
{
    // Neither filler is a valid slot, so a hook that took its slot from the wrong argument would
    // not pass for a correct one.
    const uint32_t first = 0xDEADBEEF;
    const uint32_t third = 0xFEEDFACE;
    switch (hook) {
    case Hook::PostInitialize: return K2V_DDPostInitialize(first, slot, third, format, target);
    case Hook::PostInitializeEx: return K2V_DDPostInitializeEx(first, slot, third, format, target);
    case Hook::PreDeinitialize: return K2V_DDPreDeinitialize(first, slot, third, format, target);
    case Hook::PreStart: return K2V_DDPreStart(first, slot, third, format, target);
    case Hook::PostStart: return K2V_DDPostStart(first, slot, third, format, target);
    // The null last argument means table rows never see the value being cleared;
    // PreQueueClearsTheHostsValueOnly checks that.
    case Hook::PreQueue: return K2V_DDPreQueue(first, slot, third, format, target, 6, 7, nullptr);
    case Hook::PostQueue: return K2V_DDPostQueue(first, slot, third, format, target);
    case Hook::PreDisplay: return K2V_DDPreDisplay(first, slot, third, format, target);
    case Hook::PostDisplay: return K2V_DDPostDisplay(first, slot, third, format, target);
    case Hook::PrePause: return K2V_DDPrePause(first, slot, third, format, target);
    case Hook::PostPause: return K2V_DDPostPause(first, slot, third, format, target);
    case Hook::Configure: return K2V_DDConfigure(first, slot, third, format, target);
    case Hook::PreDisplayRect: return K2V_DDPreDisplayRect(first, slot, third, format, target);
    }
    return -1;
}

class Hooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeReset();
        ClearSlots();
        target = MakeFakeSurface(8, 12, 32, 32);
        // Kept apart from target because the depth is taken from here: with bitsPerPixel set to 4
        // a paint fails with ErrFourBitDepth, though the target is still 32 bits deep.
        format = MakeFakeSurface(1, 1, 4, 32);
    }
    void TearDown() override
    {
        ClearSlots();
        FakeReset();
    }
    static void ClearSlots()
    {
        memset(SlotInitialized, 0, sizeof SlotInitialized);
        memset(SlotCodeShown, 0, sizeof SlotCodeShown);
    }
    int32_t Call(Hook hook, uint32_t slot = 0) { return CallHook(hook, slot, AsHost(&format), AsHost(&target)); }

    FakeSurface target;
    FakeSurface format;
};

// The slot table's transitions. Before each row the other slots are given
// states of their own, which must survive the call.
struct Transition {
    // For a slot outside the table these two and the two "after" fields are not read.
    uint32_t initialized, shown;  // of the slot, before the call
    Hook hook;
    uint32_t slot;
    const uint32_t* paints;  // nullptr: nothing
    uint32_t holdMs;
    uint32_t initializedAfter, shownAfter;
    int32_t result;
};

// Read by hook, the rows give the rules for a valid slot. PostInitialize and PostInitializeEx set
// the first flag and keep the second. PostStart and PrePause paint only if the slot is initialized
// and change no flag. PostDisplay looks only at the shown flag: from (0, 0) it paints and leaves
// (0, 1), from (0, 1) it does nothing. PreDeinitialize paints from any state and clears both
// flags.
const Transition Transitions[] = {
    {0, 0, Hook::PostInitialize, 0, nullptr, 0, 1, 0, ResultOk},
    {0, 1, Hook::PostInitialize, 3, nullptr, 0, 1, 1, ResultOk},
    {1, 1, Hook::PostInitialize, 1, nullptr, 0, 1, 1, ResultOk},
    {0, 1, Hook::PostInitializeEx, 2, nullptr, 0, 1, 1, ResultOk},
    {1, 0, Hook::PostInitializeEx, 0, nullptr, 0, 1, 0, ResultOk},
    {0, 0, Hook::PostInitialize, 4, nullptr, 0, 0, 0, ErrBadSlot},
    {0, 0, Hook::PostInitializeEx, 0xFFFFFFFF, nullptr, 0, 0, 0, ErrBadSlot},
    {1, 0, Hook::PostStart, 0, StartCode, LongHold, 1, 0, ResultOk},
    {1, 1, Hook::PostStart, 1, StartCode, LongHold, 1, 1, ResultOk},
    {0, 1, Hook::PostStart, 2, nullptr, 0, 0, 1, ResultOk},
    {0, 0, Hook::PostStart, 3, nullptr, 0, 0, 0, ResultOk},
    {1, 0, Hook::PostDisplay, 0, StartCode, LongHold, 1, 1, ResultOk},
    {0, 0, Hook::PostDisplay, 3, StartCode, LongHold, 0, 1, ResultOk},
    {1, 1, Hook::PostDisplay, 1, nullptr, 0, 1, 1, ResultOk},
    {0, 1, Hook::PostDisplay, 2, nullptr, 0, 0, 1, ResultOk},
    {1, 1, Hook::PrePause, 0, StopCode, ShortHold, 1, 1, ResultOk},
    {1, 0, Hook::PrePause, 3, StopCode, ShortHold, 1, 0, ResultOk},
    {0, 1, Hook::PrePause, 1, nullptr, 0, 0, 1, ResultOk},
    {1, 1, Hook::PreDeinitialize, 2, StopCode, ShortHold, 0, 0, ResultOk},
    {0, 0, Hook::PreDeinitialize, 0, StopCode, ShortHold, 0, 0, ResultOk},
    {0, 1, Hook::PreDeinitialize, 3, StopCode, ShortHold, 0, 0, ResultOk},
    {1, 1, Hook::PreStart, 0, nullptr, 0, 1, 1, ResultOk},
    {1, 0, Hook::PreQueue, 1, nullptr, 0, 1, 0, ResultOk},
    {0, 1, Hook::PostQueue, 2, nullptr, 0, 0, 1, ResultOk},
    {1, 0, Hook::PreDisplay, 3, nullptr, 0, 1, 0, ResultOk},
    {0, 0, Hook::PostPause, 0, nullptr, 0, 0, 0, ResultOk},
    {1, 1, Hook::Configure, 1, nullptr, 0, 1, 1, ResultOk},
    {0, 1, Hook::PreDisplayRect, 2, nullptr, 0, 0, 1, ResultOk},
    // A painting hook given a slot outside the table refuses it untouched.
    {0, 0, Hook::PostStart, 4, nullptr, 0, 0, 0, ErrBadSlot},
    {0, 0, Hook::PostDisplay, 4, nullptr, 0, 0, 0, ErrBadSlot},
    {0, 0, Hook::PrePause, 0xFFFFFFFF, nullptr, 0, 0, 0, ErrBadSlot},
    {0, 0, Hook::PreDeinitialize, 0x80000000, nullptr, 0, 0, 0, ErrBadSlot},
    // The hooks that do nothing take any slot.
    {0, 0, Hook::PreStart, 0xFFFFFFFF, nullptr, 0, 0, 0, ResultOk},
    {0, 0, Hook::Configure, 4, nullptr, 0, 0, 0, ResultOk},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Transition; otherwise failures print raw bytes.
void PrintTo(const Transition& t, std::ostream* out)
{
    *out << "hook " << int(t.hook) << " slot " << t.slot << " from (" << t.initialized << ", " << t.shown << ")";
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from Hooks.
class SlotTransitions : public Hooks, public ::testing::WithParamInterface<Transition> {};

TEST_P(SlotTransitions, FollowTheTable)
{
    const Transition& t = GetParam();
    // Read down the columns, the slots start as (1, 1), (0, 1), (1, 0) and (0, 0), so a hook that
    // sets or clears a flag in every slot is caught.
    uint32_t initialized[SlotCount] = {1, 0, 1, 0};
    uint32_t shown[SlotCount] = {1, 1, 0, 0};
    // A row's slot can be 0xFFFFFFFF, which would write far outside these local arrays. For such
    // rows the expected state stays as loaded, so the comparison below demands that nothing moved.
    if (IsValidSlot(t.slot)) {
        initialized[t.slot] = t.initialized;
        shown[t.slot] = t.shown;
    }
    memcpy(SlotInitialized, initialized, sizeof initialized);
    memcpy(SlotCodeShown, shown, sizeof shown);

    EXPECT_EQ(Call(t.hook, t.slot), t.result);

    if (IsValidSlot(t.slot)) {
        initialized[t.slot] = t.initializedAfter;
        shown[t.slot] = t.shownAfter;
    }
    EXPECT_EQ(memcmp(SlotInitialized, initialized, sizeof initialized), 0);
    EXPECT_EQ(memcmp(SlotCodeShown, shown, sizeof shown), 0);

    const std::vector<SeenSignal> seen = SignalsSeen();
    // An empty log is a stricter test than an empty seen, which would miss a hook that paints but
    // never sleeps.
    if (t.paints == nullptr) {
        EXPECT_TRUE(FakeCalls().empty()) << "a hook that does not paint touches nothing";
    } else {
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].lineColors, CodeColors(t.paints, CodeLineCount));
        EXPECT_EQ(seen[0].holdMs, t.holdMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SlotTransitions, ::testing::ValuesIn(Transitions));

TEST_F(Hooks, SlotZeroLifecyclePaintsTheCodesInOrder)
{
    // Ten calls give five signals. The second and third PostDisplay are silent because the first
    // set the shown flag, and the two after the pause are silent because PrePause leaves that flag
    // set.
    const Hook sequence[] = {Hook::PostInitialize, Hook::PostStart,   Hook::PostDisplay, Hook::PostDisplay,
                             Hook::PostDisplay,    Hook::PrePause,    Hook::PostStart,   Hook::PostDisplay,
                             Hook::PostDisplay,    Hook::PreDeinitialize};
    for (Hook hook : sequence)
        EXPECT_EQ(Call(hook), ResultOk);

    const std::vector<SeenSignal> seen = SignalsSeen();
    const std::vector<std::pair<const uint32_t*, uint32_t>> expected = {
        {StartCode, LongHold}, {StartCode, LongHold}, {StopCode, ShortHold}, {StartCode, LongHold},
        {StopCode, ShortHold}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].lineColors, CodeColors(expected[i].first, CodeLineCount)) << "signal " << i;
        EXPECT_EQ(seen[i].holdMs, expected[i].second) << "signal " << i;
    }
    EXPECT_EQ(SlotInitialized[0] | SlotCodeShown[0], 0u);
    // Compared with a newly made surface of the same shape: after five signals the painted rows
    // must be back as they were.
    EXPECT_EQ(target.memory, MakeFakeSurface(8, 12, 32, 32).memory);
}

// A failed signal is passed on unchanged, and the flags move all the same.
TEST_F(Hooks, FailedSignalsStillMoveTheFlags)
{
    format.bitsPerPixel = 4;
    EXPECT_EQ(Call(Hook::PostDisplay, 1), ErrFourBitDepth);
    EXPECT_EQ(SlotCodeShown[1], 1u);
    // Empties the log but keeps the shown flag and the depth of 4, so the next call proves that a
    // failed signal is not tried again.
    FakeReset();
    EXPECT_EQ(Call(Hook::PostDisplay, 1), ResultOk);
    EXPECT_TRUE(FakeCalls().empty());

    SlotInitialized[2] = 1;
    SlotCodeShown[2] = 1;
    // Called directly because Call always passes a target, and the null one is what makes this
    // signal fail.
    EXPECT_EQ(K2V_DDPreDeinitialize(0, 2, 0, AsHost(&format), nullptr), ErrTargetUnavailable);
    EXPECT_EQ(SlotInitialized[2] | SlotCodeShown[2], 0u);
}

TEST_F(Hooks, PreQueueClearsTheHostsValueOnly)
{
    uint32_t value = 0x12345678;
    // Slot 9 is outside the table, yet the call succeeds and clears the value: this hook does not
    // check its slot.
    EXPECT_EQ(K2V_DDPreQueue(1, 9, 3, nullptr, nullptr, 6, 7, &value), ResultOk);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(K2V_DDPreQueue(1, 0, 3, nullptr, nullptr, 6, 7, nullptr), ResultOk);
    EXPECT_TRUE(FakeCalls().empty());
}

// The hooks on the host's per-frame path make no platform call at all.
TEST_F(Hooks, PerFrameHooksNeverReachThePlatform)
{
    // Uses up the one signal PostDisplay gives while the shown flag is clear; without it the first
    // frame below would paint and the log would not be empty.
    ASSERT_EQ(Call(Hook::PostDisplay, 0), ResultOk);
    FakeReset();
    uint32_t value = 1;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(K2V_DDPreQueue(0, 0, 0, AsHost(&format), AsHost(&target), 0, 0, &value), ResultOk);
        EXPECT_EQ(Call(Hook::PostQueue), ResultOk);
        EXPECT_EQ(Call(Hook::PreDisplay), ResultOk);
        EXPECT_EQ(Call(Hook::PreDisplayRect), ResultOk);
        EXPECT_EQ(Call(Hook::PostDisplay), ResultOk);
    }
    EXPECT_TRUE(FakeCalls().empty());
}

}  // namespace
