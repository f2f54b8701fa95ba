// Four threads drive the DLL's exports at once, each on a slot of its own,
// with surfaces of its own and the full holds.
//
// The plug-in takes no lock and starts no thread. What concurrent use does
// guarantee, and what this test shows: calls for different slots on different
// surfaces do not disturb one another. Each slot's two flags are words of
// their own; a surface signal touches only the two surfaces it is given and
// keeps everything else on its caller's stack or in a save buffer of its own;
// so every result is the one the same calls give on a single thread, and
// every surface is put back exactly.
//
// What it does not guarantee: two threads on the same slot race on its flags
// (two K2V_DDPostDisplay calls at once may both send the start code, and a
// K2V_DDPreDeinitialize may be undone by a K2V_DDPostInitialize halfway
// through it); two signals on the same target surface each put back the band
// they saved, so the later restore may bring back the other's code; and two
// interlace commands at once, which only slot 0 takes, are not coordinated:
// both may register the window class, and each lays a window of its own at
// the same place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddraw_surfaces.h"
#include "plugin_library.h"
#include "stopwatch.h"

namespace {

const int Threads = 4;

struct Step {
    K2V_LifecycleHookProc PluginLibrary::*hook;
    const char* name;
    double holdMs;  // 0: nothing to paint
};

const Step Lifecycle[] = {
    {&PluginLibrary::postStart, "start before initialise", 0},
    {&PluginLibrary::postInitialize, "initialise", 0},
    {&PluginLibrary::postStart, "start", 1500},
    {&PluginLibrary::postDisplay, "first display", 1500},
    {&PluginLibrary::postDisplay, "second display", 0},
    {&PluginLibrary::prePause, "pause", 500},
    {&PluginLibrary::preDeinitialize, "deinitialise", 500},
    {&PluginLibrary::postStart, "start after deinitialise", 0},
};
const int StepCount = sizeof(Lifecycle) / sizeof(Lifecycle[0]);

struct HostThread {
    const PluginLibrary* plugin;
    uint32_t slot;
    TestSurface target, format;
    std::vector<uint8_t> before;
    int32_t results[StepCount];
    double elapsedMs[StepCount];
    bool putBack[StepCount];
    Stopwatch* clock;
    double longHoldFrom, longHoldTo;  // when the start code was up, on the shared clock
};

DWORD WINAPI RunLifecycle(void* parameter)
{
    HostThread* host = static_cast<HostThread*>(parameter);
    for (int i = 0; i < StepCount; ++i) {
        const double startedMs = host->clock->ElapsedMs();
        host->results[i] = (host->plugin->*Lifecycle[i].hook)(0, host->slot, 0, host->format.surface,
                                                               host->target.surface);
        const double endedMs = host->clock->ElapsedMs();
        host->elapsedMs[i] = endedMs - startedMs;
        host->putBack[i] = ReadSurface(host->target) == host->before;
        if (i == 2) {
            host->longHoldFrom = startedMs;
            host->longHoldTo = endedMs;
        }
    }
    return 0;
}

TEST(Threads, FourSlotsAtOnceEachSeeWhatOneThreadSees)
{
    PluginLibrary plugin;
    ASSERT_TRUE(LoadPlugin(&plugin));
    Stopwatch clock;
    HostThread hosts[Threads] = {};
    for (int t = 0; t < Threads; ++t) {
        HostThread& host = hosts[t];
        host.plugin = &plugin;
        host.slot = uint32_t(t);
        host.clock = &clock;
        ASSERT_TRUE(CreateTestSurface(300 + 17 * t, 16 + t, 32, &host.target));
        ASSERT_TRUE(CreateTestSurface(4, 4, 32, &host.format));
        host.before = PatternFor(host.target, 40 + t);
        WriteSurface(host.target, host.before);
    }

    HANDLE threads[Threads];
    for (int t = 0; t < Threads; ++t)
        threads[t] = CreateThread(nullptr, 0, RunLifecycle, &hosts[t], 0, nullptr);
    ASSERT_EQ(WaitForMultipleObjects(Threads, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE thread : threads)
        CloseHandle(thread);

    double latestStart = 0, earliestEnd = 1e12;
    for (int t = 0; t < Threads; ++t) {
        const HostThread& host = hosts[t];
        for (int i = 0; i < StepCount; ++i) {
            SCOPED_TRACE("slot " + std::to_string(t) + ", " + Lifecycle[i].name);
            EXPECT_EQ(host.results[i], ResultOk);
            EXPECT_GE(host.elapsedMs[i], Lifecycle[i].holdMs);
            if (Lifecycle[i].holdMs == 0) {
                EXPECT_LT(host.elapsedMs[i], 250.0) << "held when nothing was due";
            }
            EXPECT_TRUE(host.putBack[i]) << "the surface is exactly as before";
        }
        latestStart = std::max(latestStart, host.longHoldFrom);
        earliestEnd = std::min(earliestEnd, host.longHoldTo);
    }
    EXPECT_LT(latestStart, earliestEnd) << "the four start codes were up at the same time";

    for (HostThread& host : hosts) {
        ReleaseTestSurface(&host.target);
        ReleaseTestSurface(&host.format);
    }
    UnloadPlugin(&plugin);
}

}  // namespace
