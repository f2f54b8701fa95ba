/*
 * Runs SignalOnSurface against a fake platform that records the calls made to it, and checks both
 * the order of those calls and the bytes left in the surface. The fixture keeps a target that is
 * painted, a format surface that supplies the colour depth, and a copy of the target's memory
 * taken before the signal. A test first changes a surface or arms a failure, then signals, then
 * compares the recorded calls and the memory. After the test body, TearDown checks that brushes,
 * device contexts, locks and blocks were given back.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "fake_platform.h"
#include "signal/fill_code_line.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"
#include "signal/surface_signaller.h"
#include "signal_trace.h"

namespace {

// 7 pixels of 4 bytes in a 32-byte pitch: every row has 4 bytes of padding.
const uint32_t Width = 7;
// Four rows more than the ten code lines, so that a write running past the band lands in rows that
// BelowBandUnchanged compares.
const uint32_t Height = 14;
const int32_t Pitch = 32;
// Whole rows at full pitch, padding included: 10 lines of 32 bytes make 320, the size expected of
// the save buffer and the offset where the rows below the band begin.
const size_t BandBytes = CodeLineCount * Pitch;

class SurfaceSignaller : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeReset();
        target = MakeFakeSurface(Width, Height, Pitch, 32);
        format = MakeFakeSurface(1, 1, 4, 32);
        original = target.memory;
    }
    void TearDown() override
    {
        // The balances have to be read before FakeReset. They are checked after the failure cases
        // too, since that fixture inherits this one, so an early return that leaks something fails
        // its test.
        EXPECT_EQ(FakeLiveBrushes(), 0);
        EXPECT_EQ(FakeLiveDcs(), 0);
        EXPECT_EQ(FakeLiveLocks(), 0);
        EXPECT_EQ(FakeLiveBlocks(), 0);
        FakeReset();
    }

    int32_t Signal(const uint32_t* code = StartCode, uint32_t holdMs = 1500)
    {
        return SignalOnSurface(AsHost(&format), AsHost(&target), code, CodeLineCount, holdMs);
    }

    // Takes the memory as an argument because the restoring lock may hand out another buffer than
    // the first one did. Padding bytes are compared along with the pixels.
    bool BandRestoredIn(const std::vector<uint8_t>& memory) const
    {
        return memcmp(memory.data(), original.data(), BandBytes) == 0;
    }
    bool BelowBandUnchanged() const
    {
        return memcmp(target.memory.data() + BandBytes, original.data() + BandBytes,
                      original.size() - BandBytes) == 0;
    }
    // Every pixel of row i's visible width holds colors[i], padding untouched.
    bool BandShows(const std::vector<ColorRef>& colors) const
    {
        for (uint32_t row = 0; row < CodeLineCount; ++row) {
            for (uint32_t x = 0; x < Width; ++x)
                if (memcmp(&target.memory[row * Pitch + x * 4], &colors[row], 4) != 0)
                    return false;
            // The padding follows the 28 bytes of pixels, at bytes 28 to 31 of the row; a fill
            // that ran past the visible width would change it.
            if (memcmp(&target.memory[row * Pitch + Width * 4], &original[row * Pitch + Width * 4], 4) != 0)
                return false;
        }
        return true;
    }

    FakeSurface target;
    FakeSurface format;
    std::vector<uint8_t> original;
};

std::vector<Op> PaintOps(uint32_t fills)
{
    std::vector<Op> ops;
    for (uint32_t i = 0; i < fills; ++i)
        ops.insert(ops.end(), {Op::CreateBrush, Op::FillRect, Op::DeleteObject});
    return ops;
}

std::vector<Op> Concat(std::initializer_list<std::vector<Op>> parts)
{
    std::vector<Op> all;
    for (const std::vector<Op>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(SurfaceSignaller, SavesPaintsHoldsFillsAndRestoresInThatOrder)
{
    EXPECT_EQ(Signal(), ResultOk);

    EXPECT_EQ(FakeOps(), Concat({{Op::SurfaceGetDesc, Op::SurfaceGetBitCount, Op::SurfaceLock, Op::AllocZeroed,
                                  Op::SurfaceUnlock, Op::SurfaceGetDC},
                                 PaintOps(CodeLineCount),
                                 {Op::SurfaceReleaseDC, Op::Sleep, Op::SurfaceGetDC},
                                 PaintOps(1),
                                 {Op::SurfaceReleaseDC, Op::SurfaceLock, Op::SurfaceUnlock, Op::Free}}));

    // The fixed indexes follow from the list just compared: 0 describes, 1 reads the depth, 2
    // locks, 3 allocates, 4 unlocks.
    const std::vector<Call>& calls = FakeCalls();
    EXPECT_EQ(calls[0].object, &target);  // described: the target
    EXPECT_EQ(calls[1].object, &format);  // depth: the format surface alone
    EXPECT_EQ(calls[3].value, BandBytes);
    EXPECT_EQ(calls[4].address, calls[2].address);  // unlocked where it was locked

    const std::vector<SeenSignal> seen = SignalsSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].lineColors, CodeColors(StartCode, CodeLineCount));
    EXPECT_EQ(seen[0].holdMs, 1500u);

    uint32_t line = 0;
    // Stopping at the hold leaves out the closing fill, so line counts the code's rows alone.
    for (size_t i = 0; i < calls.size() && calls[i].op != Op::Sleep; ++i) {
        if (calls[i].op != Op::FillRect)
            continue;
        const CodeRect expected = RowRect(line++, Width);
        EXPECT_EQ(memcmp(&calls[i].rect, &expected, sizeof expected), 0) << "line " << line - 1;
        // One brush per rectangle: made just before, deleted just after.
        EXPECT_EQ(calls[i - 1].object, calls[i + 1].object);
    }

    // Counted from the end: fill, brush deletion, context release, lock, unlock, free. Of the 46
    // calls listed above this is index 40.
    const Call& closingFill = calls[calls.size() - 6];
    ASSERT_EQ(closingFill.op, Op::FillRect);
    EXPECT_EQ(closingFill.value, PaletteColor(StartCode[0]));
    const CodeRect band = {0, 0, int32_t(Width), int32_t(CodeLineCount)};
    EXPECT_EQ(memcmp(&closingFill.rect, &band, sizeof band), 0);

    EXPECT_EQ(target.memory, original);  // padding and the rows below included
}

TEST_F(SurfaceSignaller, HoldsNoLockAndNoDeviceContextWhileTheCodeIsUp)
{
    EXPECT_EQ(Signal(StopCode, 500), ResultOk);
    int locks = 0;
    int dcs = 0;
    // Replays the calls as running balances. A call is added to its balance before the checks, so
    // a lock that is still open counts 1 at the calls that follow it.
    for (const Call& call : FakeCalls()) {
        locks += (call.op == Op::SurfaceLock) - (call.op == Op::SurfaceUnlock);
        dcs += (call.op == Op::SurfaceGetDC) - (call.op == Op::SurfaceReleaseDC);
        if (call.op == Op::FillRect) {
            EXPECT_EQ(locks, 0) << "painted while locked";
        }
        if (call.op == Op::AllocZeroed) {
            EXPECT_EQ(locks, 1) << "the buffer is requested under the save lock";
        }
        if (call.op == Op::Sleep) {
            EXPECT_EQ(locks, 0);
            EXPECT_EQ(dcs, 0);
        }
    }
}

TEST_F(SurfaceSignaller, RestoresWhereTheSecondLockSays)
{
    // Gives the fake a second, zeroed buffer of the same size, which the restoring lock hands out
    // in place of the first.
    target.movedMemory.assign(target.memory.size(), 0);
    EXPECT_EQ(Signal(), ResultOk);
    EXPECT_TRUE(BandRestoredIn(target.movedMemory));
    // The first address kept the closing fill: nothing was written back there.
    EXPECT_TRUE(BandShows(std::vector<ColorRef>(CodeLineCount, PaletteColor(StartCode[0]))));
    const std::vector<Call>& calls = FakeCalls();
    EXPECT_EQ(calls[calls.size() - 2].address, target.movedMemory.data());  // unlocked with the moved address
}

TEST_F(SurfaceSignaller, RefusesAFourBitFormatAfterTheFullHold)
{
    format.bitsPerPixel = 4;
    EXPECT_EQ(Signal(), ErrFourBitDepth);
    // A brush is made and deleted with no fill between, once for the code and once for the closing
    // fill: the first refused line ends the painting, yet the hold and the restore still take
    // place.
    EXPECT_EQ(FakeOps(), (std::vector<Op>{Op::SurfaceGetDesc, Op::SurfaceGetBitCount, Op::SurfaceLock,
                                          Op::AllocZeroed, Op::SurfaceUnlock, Op::SurfaceGetDC, Op::CreateBrush,
                                          Op::DeleteObject, Op::SurfaceReleaseDC, Op::Sleep, Op::SurfaceGetDC,
                                          Op::CreateBrush, Op::DeleteObject, Op::SurfaceReleaseDC, Op::SurfaceLock,
                                          Op::SurfaceUnlock, Op::Free}));
    EXPECT_EQ(target.memory, original);
}

TEST_F(SurfaceSignaller, ReadsTheDepthOfTheFormatSurfaceOnly)
{
    target.bitsPerPixel = 4;  // the target's own format is never read
    EXPECT_EQ(Signal(), ResultOk);
    EXPECT_EQ(FakeCount(Op::FillRect), int(CodeLineCount) + 1);
}

// Restored also stands for a band that was never painted, as after the early returns; CodeLeft and
// FillLeft name what stays when the saved rows are not written back.
enum class Band { Restored, CodeLeft, FillLeft };

// How the signal ends when a call fails or the surface cannot hold the band.
struct FailureCase {
    const char* name;
    Op failOp;
    int occurrence;  // 0: fail nothing
    void (*prepare)(FakeSurface& target, FakeSurface& format);
    int32_t result;
    // Whether the signal gets as far as the hold. When false, the test also demands that nothing
    // was filled.
    bool waits;
    int locks;  // Lock calls made
    Band band;      // what the band holds afterwards
    Op alsoFailOp = Op::Sleep;  // a second call made to fail
    int alsoOccurrence = 0;     // 0: none
};

void Nothing(FakeSurface&, FakeSurface&) {}
void FourBit(FakeSurface&, FakeSurface& format) { format.bitsPerPixel = 4; }
void ZeroPitch(FakeSurface& target, FakeSurface&) { target.pitch = 0; }
void NegativePitch(FakeSurface& target, FakeSurface&) { target.pitch = -Pitch; }
void TooLow(FakeSurface& target, FakeSurface&) { target.height = CodeLineCount - 1; }
// Ten rows of 2147483647 bytes come to 21474836470, more than 32 bits can hold. Only the described
// pitch changes; the memory stays as it was.
void HugePitch(FakeSurface& target, FakeSurface&) { target.pitch = 0x7FFFFFFF; }


// Without a save buffer the closing fill and the restore are left out, so the code stays on the
// surface, while a missing second device context still leads to the restore. Failing brushes,
// failing fills and a failing last unlock do not change the result. ErrFourBitDepth takes the
// place of ErrTargetUnavailable when both could apply after the hold.
const FailureCase FailureCases[] = {
    {"description fails", Op::SurfaceGetDesc, 1, Nothing, ErrTargetUnavailable, false, 0, Band::Restored},
    {"pixel format fails", Op::SurfaceGetBitCount, 1, Nothing, ErrTargetUnavailable, false, 0, Band::Restored},
    {"pitch zero", Op::Sleep, 0, ZeroPitch, ErrTargetUnavailable, false, 0, Band::Restored},
    {"pitch negative", Op::Sleep, 0, NegativePitch, ErrTargetUnavailable, false, 0, Band::Restored},
    {"fewer rows than lines", Op::Sleep, 0, TooLow, ErrTargetUnavailable, false, 0, Band::Restored},
    {"band size overflows", Op::Sleep, 0, HugePitch, ErrTargetUnavailable, false, 0, Band::Restored},
    {"save lock fails", Op::SurfaceLock, 1, Nothing, ErrTargetUnavailable, false, 1, Band::Restored},
    {"unlock after save fails", Op::SurfaceUnlock, 1, Nothing, ErrTargetUnavailable, false, 1, Band::Restored},
    {"no device context for the code", Op::SurfaceGetDC, 1, Nothing, ErrTargetUnavailable, false, 1, Band::Restored},
    {"no save buffer", Op::AllocZeroed, 1, Nothing, ErrTargetUnavailable, true, 1, Band::CodeLeft},
    {"no save buffer, 4 bits", Op::AllocZeroed, 1, FourBit, ErrFourBitDepth, true, 1, Band::Restored},
    // With no buffer there is nothing to free when the signal is given up.
    {"no save buffer, unlock after save fails", Op::AllocZeroed, 1, Nothing, ErrTargetUnavailable, false, 1,
     Band::Restored, Op::SurfaceUnlock, 1},
    {"no save buffer, no device context for the code", Op::AllocZeroed, 1, Nothing, ErrTargetUnavailable, false, 1,
     Band::Restored, Op::SurfaceGetDC, 1},
    {"no device context for the fill", Op::SurfaceGetDC, 2, Nothing, ErrTargetUnavailable, true, 2, Band::Restored},
    {"restore lock fails", Op::SurfaceLock, 2, Nothing, ErrTargetUnavailable, true, 2, Band::FillLeft},
    {"restore lock fails, 4 bits", Op::SurfaceLock, 2, FourBit, ErrFourBitDepth, true, 2, Band::Restored},
    {"restore unlock fails", Op::SurfaceUnlock, 2, Nothing, ResultOk, true, 2, Band::Restored},
    {"brushes fail", Op::CreateBrush, 1, Nothing, ResultOk, true, 2, Band::Restored},
    {"fills fail", Op::FillRect, 1, Nothing, ResultOk, true, 2, Band::Restored},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase; without it a failure would print the parameter's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class SurfaceSignallerFailure : public SurfaceSignaller, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SurfaceSignallerFailure, EndsAsDescribed)
{
    const FailureCase& c = GetParam();
    c.prepare(target, format);
    if (c.occurrence > 0)
        FakeFail(c.failOp, c.occurrence);
    if (c.alsoOccurrence > 0)
        FakeFail(c.alsoFailOp, c.alsoOccurrence);

    EXPECT_EQ(Signal(), c.result);

    EXPECT_EQ(FakeCount(Op::Sleep), c.waits ? 1 : 0);
    EXPECT_EQ(FakeCount(Op::SurfaceLock), c.locks);
    // A failed allocation is counted as a call but leaves nothing to free: 1 - 1 gives 0 frees.
    // Where the table fails the allocation it does so through failOp, so alsoFailOp needs no term
    // here.
    EXPECT_EQ(FakeCount(Op::Free), FakeCount(Op::AllocZeroed) - (c.failOp == Op::AllocZeroed));
    if (!c.waits) {
        EXPECT_EQ(FakeCount(Op::FillRect), 0) << "nothing is painted before an early return";
    }
    switch (c.band) {
    case Band::Restored: EXPECT_TRUE(BandRestoredIn(target.memory)); break;
    case Band::CodeLeft: EXPECT_TRUE(BandShows(CodeColors(StartCode, CodeLineCount))); break;
    case Band::FillLeft:
        EXPECT_TRUE(BandShows(std::vector<ColorRef>(CodeLineCount, PaletteColor(StartCode[0]))));
        break;
    }
    EXPECT_TRUE(BelowBandUnchanged());
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceSignallerFailure, ::testing::ValuesIn(FailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in a test name,
                             // so other characters are replaced: "no save buffer, 4 bits" becomes
                             // no_save_buffer__4_bits. The results must stay distinct.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(SurfaceSignaller, NullSurfacesAreRefusedBeforeAnyCall)
{
    EXPECT_EQ(SignalOnSurface(nullptr, AsHost(&target), StartCode, CodeLineCount, 1500), ErrTargetUnavailable);
    EXPECT_EQ(SignalOnSurface(AsHost(&format), nullptr, StartCode, CodeLineCount, 1500), ErrTargetUnavailable);
    EXPECT_TRUE(FakeCalls().empty());
}

TEST_F(SurfaceSignaller, ReadsNoCodeEntryBeyondLineCount)
{
    const uint32_t shortCode[3] = {1, 2, 3};
    // Three rows for three lines is just enough height, the other side of the limit that TooLow
    // tests; the array has no fourth entry to read.
    FakeSurface low = MakeFakeSurface(Width, 3, Pitch, 32);
    const std::vector<uint8_t> before = low.memory;
    EXPECT_EQ(SignalOnSurface(AsHost(&format), AsHost(&low), shortCode, 3, 0), ResultOk);
    EXPECT_EQ(SignalsSeen()[0].lineColors, CodeColors(shortCode, 3));
    EXPECT_EQ(low.memory, before);
}

}  // namespace
