// The surface signaller linked with the real platform layer, on real
// DirectDraw surfaces in system memory.
#include <gtest/gtest.h>

#include <string.h>

#include "ddraw_surfaces.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"
#include "signal/surface_signaller.h"
#include "stopwatch.h"

namespace {

// Signals on surfaces of several sizes and depths, and checks what shows during the hold and what
// is left after it. Each case fills the surface with a known pattern and starts a watcher thread.
// While SignalOnSurface blocks this thread, the watcher copies the surface's bytes. The two
// threads share one HoldWatch, which is read only after the watcher has been joined. A last test
// covers a surface too low for the code.
struct SurfaceCase {
    uint32_t width, height, bitsPerPixel;
    bool padded;  // rows carry bytes beyond the visible width
};

void PrintTo(const SurfaceCase& c, std::ostream* out)
{
    *out << c.width << "x" << c.height << "x" << c.bitsPerPixel;
}

// Reads the surface from another thread once the code is up, during the
// hold, when the signaller holds neither a lock nor a device context: the
// rows of the code (on an 8-bit surface, whose palette the rows are not
// checked against, the band changed), waited for however long a loaded
// machine makes it, until the call is over.
struct HoldWatch {
    const TestSurface* surface;
    const uint8_t* memory;
    std::vector<uint8_t> before;
    volatile LONG callDone;
    std::vector<uint8_t> seen;
};

HoldWatch* Watching = nullptr;  // the one watch of the running case, for CodeIsUp

bool CodeIsUp(const TestSurface& surface, const std::vector<uint8_t>& bytes)
{
    const size_t bandBytes = CodeLineCount * size_t(surface.pitch);
    if (surface.bitsPerPixel == 8)
        return memcmp(bytes.data(), Watching->before.data(), bandBytes) != 0;
    for (uint32_t row = 0; row < CodeLineCount; ++row)
        if (!RowIs(surface, bytes, row, PaletteColor(InterlaceCode[row])))
            return false;
    return true;
}

DWORD WINAPI WatchHold(void* parameter)
{
    HoldWatch* watch = static_cast<HoldWatch*>(parameter);
    WaitForSurfaceToShow(*watch->surface, watch->memory, CodeIsUp, &watch->callDone, 30000, &watch->seen);
    return 0;
}

const uint32_t HoldMs = 600;

class RealSurface : public ::testing::TestWithParam<SurfaceCase> {
protected:
    // Runs after a failed assertion or a skip has left the test body early too, so the surface is
    // released on those paths as well.
    void TearDown() override { ReleaseTestSurface(&target); }
    TestSurface target;
};

TEST_P(RealSurface, ShowsTheCodeForTheHoldAndPutsEveryByteBack)
{
    const SurfaceCase& c = GetParam();
    if (!CreateTestSurface(c.width, c.height, c.bitsPerPixel, &target)) {
        ASSERT_EQ(c.bitsPerPixel, 8u) << "this depth must be available";
        GTEST_SKIP() << "no 8-bit surface here";
    }
    ASSERT_EQ(target.bitsPerPixel, c.bitsPerPixel);
    if (c.padded) {
        ASSERT_GT(uint32_t(target.pitch), c.width * c.bitsPerPixel / 8);
    }
    const std::vector<uint8_t> before = PatternFor(target, c.width ^ c.bitsPerPixel);
    WriteSurface(target, before);
    ASSERT_EQ(ReadSurface(target), before);

    HoldWatch watch = {&target, MemoryOfSurface(target), before, 0, {}};
    ASSERT_NE(watch.memory, nullptr);
    Watching = &watch;
    HANDLE watcher = CreateThread(nullptr, 0, WatchHold, &watch, 0, nullptr);
    Stopwatch stopwatch;
    const int32_t result = SignalOnSurface(reinterpret_cast<HostSurface*>(target.surface),
                                           reinterpret_cast<HostSurface*>(target.surface), InterlaceCode,
                                           CodeLineCount, HoldMs);
    const double elapsedMs = stopwatch.ElapsedMs();
    InterlockedExchange(&watch.callDone, 1);
    WaitForSingleObject(watcher, INFINITE);
    Watching = nullptr;
    CloseHandle(watcher);

    if (c.bitsPerPixel == 8 && result == ErrTargetUnavailable)
        GTEST_SKIP() << "no device context for an 8-bit surface here";
    EXPECT_EQ(result, ResultOk);
    EXPECT_GE(elapsedMs, HoldMs);

    ASSERT_EQ(watch.seen.size(), before.size());
    if (c.bitsPerPixel != 8) {
        for (uint32_t row = 0; row < CodeLineCount; ++row)
            EXPECT_TRUE(RowIs(target, watch.seen, row, PaletteColor(InterlaceCode[row]))) << "row " << row;
    }
    const size_t bandBytes = CodeLineCount * size_t(target.pitch);
    EXPECT_EQ(memcmp(watch.seen.data() + bandBytes, before.data() + bandBytes, before.size() - bandBytes), 0)
        << "row 10 and below are not painted";

    EXPECT_EQ(ReadSurface(target), before) << "band, padding and the rest put back exactly";
}

INSTANTIATE_TEST_SUITE_P(Surfaces, RealSurface,
                         ::testing::Values(SurfaceCase{640, 480, 32, false}, SurfaceCase{637, 16, 24, true},
                                           SurfaceCase{333, 12, 16, true}, SurfaceCase{3840, 2160, 32, false},
                                           SurfaceCase{1920, 1080, 16, false}, SurfaceCase{203, 10, 8, true}));

TEST(RealSurfaceRefusal, TooFewRowsIsLeftAloneAtOnce)
{
    TestSurface low;
    // One row fewer than the code needs, the nearest height that must be refused.
    ASSERT_TRUE(CreateTestSurface(64, CodeLineCount - 1, 32, &low));
    const std::vector<uint8_t> before = PatternFor(low, 7);
    WriteSurface(low, before);
    Stopwatch stopwatch;
    EXPECT_EQ(SignalOnSurface(reinterpret_cast<HostSurface*>(low.surface),
                              reinterpret_cast<HostSurface*>(low.surface), StartCode, CodeLineCount, 1000),
              ErrTargetUnavailable);
    // Finishing in less than the 1000 ms hold asked for shows that the refusal came without
    // holding.
    EXPECT_LT(stopwatch.ElapsedMs(), 1000.0);
    EXPECT_EQ(ReadSurface(low), before);
    ReleaseTestSurface(&low);
}

}  // namespace
