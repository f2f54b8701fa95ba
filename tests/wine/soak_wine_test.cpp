// Ten thousand signals on each signaller, without a hold, through the real
// platform layer: what the process holds after the first hundred must be
// what it holds at the end. A leak of one brush, device context, window or
// save buffer per signal, or of memory, shows as a difference.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <string>

#include "ddraw_surfaces.h"
#include "handle_counts.h"
#include "host_window.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"
#include "signal/surface_signaller.h"
#include "signal/window_signaller.h"

namespace {

const int Signals = 10000;
const int Settled = 100;

struct Holdings {
    DWORD gdiObjects, userObjects;  // 0 where the system does not report them
    LiveHandleCounts handles;
    SIZE_T committedBytes;  // private regions committed, as VirtualQuery finds them
    SIZE_T pagefileBytes;   // the commit charge the system reports
};

// The process's committed private memory, region by region: the heaps and
// every block allocated from the system.
SIZE_T CommittedPrivateBytes()
{
    SIZE_T committed = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof(region)) == sizeof(region);
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            committed += region.RegionSize;
    }
    return committed;
}

Holdings Now()
{
    Holdings now = {};
    now.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    now.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    now.handles = LiveHandles;
    now.committedBytes = CommittedPrivateBytes();
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory));
    now.pagefileBytes = memory.PagefileUsage;
    return now;
}

void ExpectSameHoldings(const Holdings& settled, const Holdings& end)
{
    EXPECT_EQ(end.gdiObjects, settled.gdiObjects);
    EXPECT_EQ(end.userObjects, settled.userObjects);
    EXPECT_EQ(end.handles.brushes, 0);
    EXPECT_EQ(end.handles.windowDcs, 0);
    EXPECT_EQ(end.handles.windows, 0);
    EXPECT_EQ(end.handles.blocks, 0);
    EXPECT_EQ(end.committedBytes, settled.committedBytes)
        << "committed memory grew by " << (long long)(end.committedBytes - settled.committedBytes) << " bytes";
    // Wine 10's own commit charge moves by a page or two over a run of
    // windows while every private region stays the same; a block kept per
    // signal, even the smallest a heap hands out (8 bytes), would add more
    // than a page every thousand signals.
    const long long chargeGrowth = (long long)end.pagefileBytes - (long long)settled.pagefileBytes;
    EXPECT_LT(chargeGrowth, (Signals - Settled) / 1000 * 4096LL)
        << "the commit charge grew by " << chargeGrowth << " bytes";
    const std::string gui = settled.gdiObjects + settled.userObjects == 0 ? "not reported" : "reported";
    printf("GetGuiResources %s (GDI %lu, USER %lu); %ld handles and blocks handed out; %lu bytes committed\n",
           gui.c_str(), end.gdiObjects, end.userObjects, end.handles.handedOut, (unsigned long)end.committedBytes);
}

TEST(Soak, SurfaceSignallerHoldsNothingMoreAfterTenThousandSignals)
{
    TestSurface target, format;
    ASSERT_TRUE(CreateTestSurface(641, 48, 32, &target));
    ASSERT_TRUE(CreateTestSurface(4, 4, 32, &format));
    const std::vector<uint8_t> before = PatternFor(target, 11);
    WriteSurface(target, before);

    Holdings settled = {};
    int failures = 0;
    for (int signal = 0; signal < Signals; ++signal) {
        const uint32_t* code = signal % 2 ? StopCode : StartCode;
        failures += SignalOnSurface(reinterpret_cast<HostSurface*>(format.surface),
                                    reinterpret_cast<HostSurface*>(target.surface), code, CodeLineCount,
                                    0) != ResultOk;
        if (signal + 1 == Settled)
            settled = Now();
    }
    const Holdings end = Now();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(ReadSurface(target), before);
    EXPECT_GE(end.handles.handedOut - settled.handles.handedOut, (Signals - Settled) * 12L)
        << "every signal's brushes and save buffer went through the counters";
    ExpectSameHoldings(settled, end);
    ReleaseTestSurface(&target);
    ReleaseTestSurface(&format);
}

TEST(Soak, WindowSignallerHoldsNothingMoreAfterTenThousandSignals)
{
    Holdings settled = {};
    int failures = 0;
    for (int signal = 0; signal < Signals; ++signal) {
        const uint32_t* code = signal % 2 ? StopCode : InterlaceCode;
        failures += SignalInWindow(0, code, CodeLineCount, 0) != ResultOk;
        HandleMessages();
        if (signal + 1 == Settled)
            settled = Now();
    }
    const Holdings end = Now();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(FindWindowA("K2VInterlaceClass", nullptr), nullptr);
    EXPECT_GE(end.handles.handedOut - settled.handles.handedOut, (Signals - Settled) * 23L)
        << "every signal's window, contexts and brushes went through the counters";
    ExpectSameHoldings(settled, end);
}

}  // namespace
