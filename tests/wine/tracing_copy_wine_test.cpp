// The tracing copy's own behaviour, beside the plug-in's cases that run
// through it (plugin_exports_wine_test.cpp, built with K2V_TRACED): the
// first lines and the columns of its log, the surfaces it describes (as far
// as the plug-in read them), pointers it must never follow, a warning due
// across threads, a log it cannot write, a real plug-in it cannot have, and
// host surfaces that receive the plug-in's calls alone. The test program
// sits beside the copy (K2VXJQ_DD.dll) and the plug-in (K2VXJQ_DD.real.dll);
// ..\trace\ holds the copy alone.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "ddraw_surfaces.h"
#include "plugin_library.h"
#include "model/trace_warnings.h"
#include "trace_log_file.h"
#include "wrapped_surface.h"

namespace {

const uint32_t Untouched = 77;

// Every export once, each call one that returns at once: the slots and the
// null surfaces give each of the results but ErrFourBitDepth, and nothing
// is painted.
std::vector<int32_t> CallEveryExportAtOnce(const PluginLibrary& p, uint32_t* queueValue)
{
    return {
        p.postInitialize(0, 0, 0, nullptr, nullptr),
        p.preDeinitialize(0, 0, 0, nullptr, nullptr),
        p.preStart(0, 0, 0, nullptr, nullptr),
        p.postStart(0, 4, 0, nullptr, nullptr),
        p.preQueue(0, 0, 0, nullptr, nullptr, 0, 0, queueValue),
        p.postQueue(0, 0, 0, nullptr, nullptr),
        p.preDisplay(0, 0, 0, nullptr, nullptr),
        p.postDisplay(0, 2, 0, nullptr, nullptr),
        p.prePause(0, 9, 0, nullptr, nullptr),
        p.postPause(0, 0, 0, nullptr, nullptr),
        p.configure(0, 0, 0, nullptr, nullptr),
        p.interlaceStart(0, 1),
        p.interlaceStop(0, 1),
        p.interlaceReversed(0, 1, 1),
        p.preDisplayRect(0, 0, 0, nullptr, nullptr),
        p.postInitializeEx(0, 7, 0, nullptr, nullptr),
    };
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());  // the test folders' names are ASCII
}

class TracingCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        logPath = UseFreshTraceLog(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        UnloadPlugin(&plugin);
        SetEnvironmentVariableW(L"K2V_TRACE_LOG", nullptr);
        SetEnvironmentVariableW(L"K2V_TRACE_REAL", nullptr);
        DeleteFileW(logPath.c_str());
    }

    PluginLibrary plugin;
    std::wstring logPath;
};

int64_t UnixMicrosecondsNow()
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return ((int64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime) - 116444736000000000LL) / 10;
}

TEST_F(TracingCopy, LogsEachCallWithItsArgumentsSurfacesDisplayAndResult)
{
    ASSERT_TRUE(LoadPlugin(&plugin));
    TestSurface formatSurface, targetSurface;
    ASSERT_TRUE(CreateTestSurface(4, 4, 32, &formatSurface));
    ASSERT_TRUE(CreateTestSurface(64, 16, 32, &targetSurface));
    WrappedSurface format(formatSurface), target(targetSurface);
    // The plug-in's description of the target fails, so it refuses the
    // code at once; the copy logs that answer, and asks nothing itself.
    target.Fail("GetSurfaceDesc", 1);
    uint32_t queueValue = Untouched;

    const int64_t before = UnixMicrosecondsNow();
    EXPECT_EQ(plugin.preQueue(1, 2, 3, nullptr, nullptr, 6, 7, &queueValue), ResultOk);
    EXPECT_EQ(plugin.postDisplay(0, 0, 0, &format, &target), ErrTargetUnavailable);
    // A thread of a host that is not DPI aware (Wine makes its programs
    // aware by default).
    DPI_AWARENESS_CONTEXT own = SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_UNAWARE);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(plugin.interlaceReversed(0, 1, 1), ErrTargetUnavailable);
    SetThreadDpiAwarenessContext(own);
    const int64_t after = UnixMicrosecondsNow();
    EXPECT_EQ(queueValue, 0u);
    EXPECT_EQ(target.calls.size(), 1u) << "the plug-in's description alone";
    EXPECT_EQ(format.calls.size(), 0u) << "the format is not asked once the target has not answered";

    const std::vector<std::string> lines = TraceLogLines(logPath);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "# K2VXJQ_DD trace " K2V_VERSION " pid " + std::to_string(GetCurrentProcessId()) + " real " +
                            Narrow(ProgramFolder()) + "K2VXJQ_DD.real.dll clock unix-us");
    EXPECT_EQ(lines[1], "start_us,duration_us,thread,export,slot,args,target,format,display,result,warnings");
    TraceLog trace;
    std::string error;
    ASSERT_TRUE(ReadTraceLogAt(logPath, &trace, &error)) << error;
    EXPECT_EQ(trace.version, K2V_VERSION);
    EXPECT_EQ(trace.pid, GetCurrentProcessId());
    EXPECT_EQ(trace.realDll, Narrow(ProgramFolder()) + "K2VXJQ_DD.real.dll");
    const std::vector<TracedCall>& calls = trace.calls;
    ASSERT_EQ(calls.size(), 3u);
    for (const TracedCall& call : calls) {
        EXPECT_GE(call.startUs, before) << ExportOf(call);
        EXPECT_LE(call.startUs, after);
        EXPECT_LT(call.durationUs, 250000);
        EXPECT_EQ(call.thread, GetCurrentThreadId());
        EXPECT_EQ(WarningsText(call.warnings), "") << "one thread, nothing painted, nothing off the screen";
    }

    char queueArgs[160];
    snprintf(queueArgs, sizeof(queueArgs),
             "first=0x1 third=0x3 format=0x00000000 target=0x00000000 sixth=0x6 seventh=0x7 queueValue=0x%08X",
             unsigned(uintptr_t(&queueValue)));
    EXPECT_EQ(ExportOf(calls[0]), "K2V_DDPreQueue");
    EXPECT_EQ(calls[0].slot, 2u);
    EXPECT_EQ(calls[0].args, queueArgs);
    EXPECT_EQ(SurfaceText(calls[0].target), "") << "a hook that paints nothing: its surfaces are not asked";
    EXPECT_EQ(SurfaceText(calls[0].format), "");
    EXPECT_EQ(DisplayText(calls[0].display), "") << "not a painting hook";
    EXPECT_EQ(TraceResultText(calls[0].result), "ResultOk");

    EXPECT_EQ(ExportOf(calls[1]), "K2V_DDPostDisplay");
    EXPECT_EQ(SurfaceText(calls[1].target), "unreadable 0x80004005") << "GetSurfaceDesc failed with DDERR_GENERIC";
    EXPECT_EQ(SurfaceText(calls[1].format), "");
    EXPECT_EQ(TraceResultText(calls[1].result), "ErrTargetUnavailable");

    EXPECT_EQ(ExportOf(calls[2]), "K2V_DDInterlaceReversed");
    EXPECT_EQ(calls[2].args, "first=0x0 direction=1");
    EXPECT_EQ(SurfaceText(calls[2].target), "");
    EXPECT_EQ(SurfaceText(calls[2].format), "");
    // The desktop is at 96 DPI.
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(DisplayText(calls[2].display), "awareness=unaware dpi=96 logical=" + std::to_string(GetSystemMetrics(SM_CXSCREEN)) +
                                     "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)) + " physical=" +
                                     std::to_string(mode.dmPelsWidth) + "x" + std::to_string(mode.dmPelsHeight));
    EXPECT_EQ(TraceResultText(calls[2].result), "ErrTargetUnavailable");
    ReleaseTestSurface(&formatSurface);
    ReleaseTestSurface(&targetSurface);
}

// A host may hand any pointer to a hook that paints nothing: the plug-in
// never follows it there, and neither does the copy. Here every such call
// gets an address whose memory is gone, which faults at the first read.
TEST_F(TracingCopy, HooksThatPaintNothingNeverFollowTheirSurfacePointers)
{
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(VirtualFree(page, 0, MEM_RELEASE));
    void* const gone = page;
    ASSERT_TRUE(LoadPlugin(&plugin));
    uint32_t queueValue = Untouched;
    const struct {
        const char* call;
        int32_t result;
        int32_t expected;
    } calls[] = {
        // Slot 1 not initialised: the painting hooks that wait for it send nothing.
        {"K2V_DDPostStart, slot 1 not initialised", plugin.postStart(0, 1, 0, gone, gone), ResultOk},
        {"K2V_DDPrePause, slot 1 not initialised", plugin.prePause(0, 1, 0, gone, gone), ResultOk},
        {"K2V_DDPostInitialize", plugin.postInitialize(0, 1, 0, gone, gone), ResultOk},
        {"K2V_DDPreStart", plugin.preStart(0, 1, 0, gone, gone), ResultOk},
        {"K2V_DDPreQueue", plugin.preQueue(0, 1, 0, gone, gone, 0, 0, &queueValue), ResultOk},
        {"K2V_DDPostQueue", plugin.postQueue(0, 1, 0, gone, gone), ResultOk},
        {"K2V_DDPreDisplay", plugin.preDisplay(0, 1, 0, gone, gone), ResultOk},
        {"K2V_DDPostPause", plugin.postPause(0, 1, 0, gone, gone), ResultOk},
        {"K2V_DDConfigure", plugin.configure(0, 1, 0, gone, gone), ResultOk},
        {"K2V_DDPreDisplayRect", plugin.preDisplayRect(0, 1, 0, gone, gone), ResultOk},
        {"K2V_DDPostInitializeEx", plugin.postInitializeEx(0, 1, 0, gone, gone), ResultOk},
        // Outside the table: refused before anything is read.
        {"K2V_DDPostDisplay, slot 4", plugin.postDisplay(0, 4, 0, gone, gone), ErrBadSlot},
        {"K2V_DDPreDeinitialize, slot 4", plugin.preDeinitialize(0, 4, 0, gone, gone), ErrBadSlot},
    };
    for (const auto& c : calls)
        EXPECT_EQ(c.result, c.expected) << c.call;

    TraceLog trace;
    std::string error;
    ASSERT_TRUE(ReadTraceLogAt(logPath, &trace, &error)) << error;
    ASSERT_EQ(trace.calls.size(), sizeof(calls) / sizeof(calls[0]));
    char address[16];
    snprintf(address, sizeof(address), "0x%08X", unsigned(uintptr_t(gone)));
    for (const TracedCall& call : trace.calls) {
        SCOPED_TRACE(ExportOf(call));
        EXPECT_EQ(SurfaceText(call.target), "");
        EXPECT_EQ(SurfaceText(call.format), "");
        EXPECT_NE(call.args.find(std::string("target=") + address), std::string::npos) << "the pointer alone";
    }
}

// A host that unloads the plug-in and loads it again gets it afresh, its
// slot flags at zero: unloading the copy unloads the real one with it.
TEST_F(TracingCopy, GoesWithTheRealPluginWhenUnloaded)
{
    ASSERT_TRUE(LoadPlugin(&plugin));
    EXPECT_EQ(GetModuleHandleW(L"K2VXJQ_DD.real.dll"), nullptr) << "nothing is loaded before the first call";
    EXPECT_EQ(plugin.postInitialize(0, 2, 0, nullptr, nullptr), ResultOk);
    EXPECT_NE(GetModuleHandleW(L"K2VXJQ_DD.real.dll"), nullptr);
    UnloadPlugin(&plugin);
    EXPECT_EQ(GetModuleHandleW(L"K2VXJQ_DD.real.dll"), nullptr);
}

// The stop code's first row is up: its call is in its hold.
bool StopCodeIsUp(const TestSurface& surface, const std::vector<uint8_t>& bytes)
{
    return RowIs(surface, bytes, 0, Red) && RowIs(surface, bytes, 9, Black);
}

// A call held by its code on one thread while another thread calls: both
// lines say so, each naming the other. The second call is made once the
// first one's code is up, however long a loaded machine takes to get there.
TEST_F(TracingCopy, CallsOverlappingFromTwoThreadsAreWarnedOfOnBothLines)
{
    ASSERT_TRUE(LoadPlugin(&plugin));
    TestSurface surface;
    ASSERT_TRUE(CreateTestSurface(64, 16, 32, &surface));
    const uint8_t* memory = MemoryOfSurface(surface);
    ASSERT_NE(memory, nullptr);
    int32_t held = -1;
    DWORD holdingThread = 0;
    volatile LONG heldDone = 0;
    std::thread holding([&] {
        holdingThread = GetCurrentThreadId();
        held = plugin.preDeinitialize(0, 0, 0, surface.surface, surface.surface);  // 500 ms
        InterlockedExchange(&heldDone, 1);
    });
    std::vector<uint8_t> seen;
    const bool inItsHold = WaitForSurfaceToShow(surface, memory, StopCodeIsUp, &heldDone, 30000, &seen);
    uint32_t queueValue = Untouched;
    EXPECT_EQ(plugin.preQueue(0, 1, 0, nullptr, nullptr, 0, 0, &queueValue), ResultOk);
    holding.join();
    EXPECT_EQ(held, ResultOk);
    ASSERT_TRUE(inItsHold) << "the stop code never showed on the surface during its call";

    TraceLog trace;
    std::string error;
    ASSERT_TRUE(ReadTraceLogAt(logPath, &trace, &error)) << error << " (every line whole)";
    const std::vector<TracedCall> deinitialize = TracedCallsOf(trace.calls, K2V_DDPreDeinitializeName);
    const std::vector<TracedCall> queue = TracedCallsOf(trace.calls, K2V_DDPreQueueName);
    ASSERT_EQ(deinitialize.size(), 1u);
    ASSERT_EQ(queue.size(), 1u);
    const std::string deinitializeWarnings = WarningsText(deinitialize[0].warnings);
    const std::string queueWarnings = WarningsText(queue[0].warnings);
    EXPECT_TRUE(HasWarning(deinitialize[0], CallsOverlap)) << deinitializeWarnings;
    EXPECT_NE(deinitializeWarnings.find("K2V_DDPreQueue on thread " + std::to_string(GetCurrentThreadId())),
              std::string::npos);
    EXPECT_TRUE(HasWarning(queue[0], CallsOverlap)) << queueWarnings;
    EXPECT_NE(queueWarnings.find("K2V_DDPreDeinitialize on thread " + std::to_string(holdingThread)),
              std::string::npos);
    ReleaseTestSurface(&surface);
}

// A log the copy cannot make: the calls go on as without the copy.
struct LogPlace {
    const char* name;
    std::wstring (*path)();
};

void PrintTo(const LogPlace& place, std::ostream* out)
{
    *out << place.name;
}

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    return std::wstring(temp, length - 1);  // the folder itself, without its backslash
}

const LogPlace UnwritablePlaces[] = {
    {"a_folder_that_does_not_exist", [] { return TempFolder() + L"\\k2v-no-such-folder\\deeper\\trace.csv"; }},
    {"a_folder_and_not_a_file", TempFolder},
    {"a_relative_path", [] { return std::wstring(L"trace.csv"); }},
};

class UnwritableLog : public TracingCopy, public ::testing::WithParamInterface<LogPlace> {};

TEST_P(UnwritableLog, LeavesEveryResultAsThePluginGivesIt)
{
    PluginLibrary real;
    ASSERT_TRUE(LoadPluginFrom(&real, L"K2VXJQ_DD.real.dll"));
    uint32_t realQueue = Untouched;
    const std::vector<int32_t> expected = CallEveryExportAtOnce(real, &realQueue);
    UnloadPlugin(&real);

    const std::wstring place = GetParam().path();
    SetEnvironmentVariableW(L"K2V_TRACE_LOG", place.c_str());
    ASSERT_TRUE(LoadPlugin(&plugin));
    uint32_t tracedQueue = Untouched;
    EXPECT_EQ(CallEveryExportAtOnce(plugin, &tracedQueue), expected);
    EXPECT_EQ(tracedQueue, realQueue);
    EXPECT_EQ(GetFileAttributesW(place.c_str()),
              place == TempFolder() ? GetFileAttributesW(TempFolder().c_str()) : INVALID_FILE_ATTRIBUTES)
        << "no file made there";
    EXPECT_TRUE(TraceLogLines(L"trace.csv").empty()) << "nothing written beside the program instead";
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritableLog, ::testing::ValuesIn(UnwritablePlaces),
                         [](const ::testing::TestParamInfo<LogPlace>& info) { return std::string(info.param.name); });

// A real plug-in the copy cannot have: every export answers
// ErrTargetUnavailable at once, touches nothing of the host's, and the log
// says why.
struct MissingReal {
    const char* name;
    const wchar_t* copy;         // where the copy is loaded from
    std::wstring (*named)();     // K2V_TRACE_REAL, or empty
    const char* reason;          // what the log says
};

void PrintTo(const MissingReal& c, std::ostream* out)
{
    *out << c.name;
}

std::wstring NotNamed()
{
    return std::wstring();
}

std::wstring SystemDll()
{
    wchar_t folder[MAX_PATH];
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\version.dll";
}

const MissingReal MissingReals[] = {
    {"none_beside_the_copy", L"..\\trace\\K2VXJQ_DD.dll", NotNamed, "cannot load "},
    {"named_by_a_relative_path", L"K2VXJQ_DD.dll", [] { return std::wstring(L"K2VXJQ_DD.real.dll"); },
     "K2V_TRACE_REAL is not a full path: K2VXJQ_DD.real.dll"},
    {"named_as_the_copy_itself", L"K2VXJQ_DD.dll", [] { return ProgramFolder() + L"K2VXJQ_DD.dll"; },
     "it is this tracing copy itself"},
    {"a_dll_without_the_exports", L"K2VXJQ_DD.dll", SystemDll, "has no export K2V_DDPostInitialize"},
};

class WithoutTheRealPlugin : public TracingCopy, public ::testing::WithParamInterface<MissingReal> {};

TEST_P(WithoutTheRealPlugin, EveryExportAnswersTargetUnavailableAndTheLogSaysWhy)
{
    const MissingReal& c = GetParam();
    const std::wstring named = c.named();
    if (!named.empty())
        SetEnvironmentVariableW(L"K2V_TRACE_REAL", named.c_str());
    ASSERT_TRUE(LoadPluginFrom(&plugin, c.copy));
    uint32_t queueValue = Untouched;
    for (int round = 0; round < 2; ++round) {  // decided once: the second round is the same
        const std::vector<int32_t> results = CallEveryExportAtOnce(plugin, &queueValue);
        EXPECT_EQ(results, std::vector<int32_t>(K2VXJQ_DD_ExportCount, ErrTargetUnavailable));
    }
    EXPECT_EQ(queueValue, Untouched);

    const std::vector<std::string> lines = TraceLogLines(logPath);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("# ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(c.reason), std::string::npos) << lines[2];
    TraceLog trace;
    std::string error;
    ASSERT_TRUE(ReadTraceLogAt(logPath, &trace, &error)) << error;
    ASSERT_EQ(trace.calls.size(), size_t(2 * K2VXJQ_DD_ExportCount));
    for (const TracedCall& call : trace.calls) {
        EXPECT_EQ(TraceResultText(call.result), "ErrTargetUnavailable") << ExportOf(call);
        EXPECT_TRUE(HasWarning(call, RealPluginUnavailable)) << ExportOf(call);
        EXPECT_NE(WarningsText(call.warnings).find(c.reason), std::string::npos) << WarningsText(call.warnings);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutTheRealPlugin, ::testing::ValuesIn(MissingReals),
                         [](const ::testing::TestParamInfo<MissingReal>& info) { return std::string(info.param.name); });

// The host cannot see the copy: every surface of the host receives exactly
// the calls, method by method and in order, that the plug-in alone makes,
// for every export in every state of its slot. Each export is called on a
// plug-in loaded afresh and brought to the state with null surfaces (which
// paint nothing), once without the copy (K2VXJQ_DD.real.dll loaded itself)
// and once through it.
enum SlotState { NotInitialised, Initialised, ShownNotInitialised, InitialisedAndShown, OutsideTheTable };

struct SurfaceCase {
    const char* name;
    SlotState state;
    bool nullFormat, nullTarget;
    bool oneSurfaceForBoth;       // the host hands its target as the format too
    const char* failMethod;       // on the target, but GetPixelFormat on the format; nullptr: none
    int occurrence;
    uint32_t reportedBitsPerPixel;  // of the format; 0: the real one
};

void PrintTo(const SurfaceCase& c, std::ostream* out)
{
    *out << c.name;
}

const SurfaceCase SurfaceCases[] = {
    {"not_initialised", NotInitialised, false, false, false, nullptr, 0, 0},
    {"initialised", Initialised, false, false, false, nullptr, 0, 0},
    {"shown_not_initialised", ShownNotInitialised, false, false, false, nullptr, 0, 0},
    {"initialised_and_shown", InitialisedAndShown, false, false, false, nullptr, 0, 0},
    {"slot_outside_the_table", OutsideTheTable, false, false, false, nullptr, 0, 0},
    {"null_format", Initialised, true, false, false, nullptr, 0, 0},
    {"null_target", Initialised, false, true, false, nullptr, 0, 0},
    {"null_surfaces", Initialised, true, true, false, nullptr, 0, 0},
    {"four_bit_format", Initialised, false, false, false, nullptr, 0, 4},
    {"failing_save_lock", Initialised, false, false, false, "Lock", 1, 0},
    {"failing_restore_lock", Initialised, false, false, false, "Lock", 2, 0},
    {"failing_description", Initialised, false, false, false, "GetSurfaceDesc", 1, 0},
    {"failing_pixel_format", Initialised, false, false, false, "GetPixelFormat", 1, 0},
    {"one_surface_for_both", Initialised, false, false, true, nullptr, 0, 0},
};

// One surface's calls as words: the method, the size of the record it was
// handed, the lock's flags, and what the host answered.
std::vector<std::string> CallWords(const WrappedSurface& surface)
{
    std::vector<std::string> words;
    for (const SurfaceCall& call : surface.calls) {
        char text[128];
        snprintf(text, sizeof(text), "%s(size %lu flags 0x%lX%s%s) = 0x%08lX", call.method.c_str(),
                 static_cast<unsigned long>(call.size), static_cast<unsigned long>(call.flags),
                 call.rect ? " rect" : "", call.event ? " event" : "", static_cast<unsigned long>(call.result));
        words.push_back(text);
    }
    return words;
}

// What one export's call did to the host: its result, the queue value, and
// each surface's calls.
struct HostSide {
    int32_t result = 0;
    uint32_t queueValue = 0;
    std::vector<std::string> targetCalls, formatCalls;
    int unsupported = 0;
};

class SurfaceCallsThroughTheCopy : public TracingCopy, public ::testing::WithParamInterface<SurfaceCase> {
protected:
    void SetUp() override
    {
        TracingCopy::SetUp();
        ASSERT_TRUE(CreateTestSurface(64, 24, 32, &targetSurface));
        ASSERT_TRUE(CreateTestSurface(4, 4, 32, &formatSurface));
    }
    void TearDown() override
    {
        ReleaseTestSurface(&targetSurface);
        ReleaseTestSurface(&formatSurface);
        TracingCopy::TearDown();
    }

    // The slot under test brought to its state; the setting up asks no
    // surface of anything (null ones), and is itself compared.
    static std::vector<int32_t> Reach(const PluginLibrary& p, SlotState state)
    {
        std::vector<int32_t> results;
        if (state == Initialised || state == InitialisedAndShown)
            results.push_back(p.postInitialize(0, 0, 0, nullptr, nullptr));
        if (state == ShownNotInitialised || state == InitialisedAndShown)
            results.push_back(p.postDisplay(0, 0, 0, nullptr, nullptr));  // refused, yet shown for the slot
        return results;
    }

    // The interlace commands take no surfaces and paint their popup on slot
    // 0 only, whatever the slot's state: they are called on slot 1, where
    // they answer at once, so that this test leaves the screen alone.
    static uint32_t SlotFor(int exportId, SlotState state)
    {
        if (state == OutsideTheTable)
            return 4;
        return IsInterlaceCommand(exportId) ? 1 : 0;
    }

    HostSide CallOnce(const std::wstring& dll, int exportId, std::vector<int32_t>* setUpResults)
    {
        const SurfaceCase& c = GetParam();
        WriteSurface(targetSurface, PatternFor(targetSurface, 5));
        WriteSurface(formatSurface, PatternFor(formatSurface, 6));
        WrappedSurface target(targetSurface), format(formatSurface);
        WrappedSurface* formatGiven = c.oneSurfaceForBoth ? &target : &format;
        if (c.failMethod != nullptr)
            (strcmp(c.failMethod, "GetPixelFormat") == 0 ? formatGiven : &target)->Fail(c.failMethod, c.occurrence);
        formatGiven->reportedBitsPerPixel = c.reportedBitsPerPixel;

        PluginLibrary p;
        HostSide side;
        EXPECT_TRUE(LoadPluginFrom(&p, dll));
        if (p.module == nullptr)
            return side;
        *setUpResults = Reach(p, c.state);
        side.queueValue = Untouched;
        side.result = CallPlugin(p.host, ScenarioCall{exportId, SlotFor(exportId, c.state), 1, 0},
                                 c.nullFormat ? nullptr : formatGiven->AsInterface(),
                                 c.nullTarget ? nullptr : target.AsInterface(), &side.queueValue);
        UnloadPlugin(&p);
        side.targetCalls = CallWords(target);
        if (!c.oneSurfaceForBoth)
            side.formatCalls = CallWords(format);
        side.unsupported = target.unsupportedCalls + format.unsupportedCalls;
        return side;
    }

    TestSurface targetSurface, formatSurface;
};

TEST_P(SurfaceCallsThroughTheCopy, AreExactlyThePluginsOwnForEveryExport)
{
    int calledWithSurfaces = 0;
    for (int id = 0; id < ExportIdCount; ++id) {
        SCOPED_TRACE(HostExports[id].name);
        std::vector<int32_t> realSetUp, tracedSetUp;
        const HostSide real = CallOnce(L"K2VXJQ_DD.real.dll", id, &realSetUp);
        ASSERT_EQ(GetModuleHandleW(L"K2VXJQ_DD.real.dll"), nullptr) << "the next call starts afresh";
        const HostSide traced = CallOnce(L"K2VXJQ_DD.dll", id, &tracedSetUp);
        ASSERT_EQ(GetModuleHandleW(L"K2VXJQ_DD.real.dll"), nullptr) << "unloaded with the copy";
        EXPECT_EQ(tracedSetUp, realSetUp);
        EXPECT_EQ(TraceResultText(traced.result), TraceResultText(real.result));
        EXPECT_EQ(traced.queueValue, real.queueValue);
        EXPECT_EQ(traced.targetCalls, real.targetCalls) << "the target's calls";
        EXPECT_EQ(traced.formatCalls, real.formatCalls) << "the format's calls";
        EXPECT_EQ(real.unsupported, 0);
        EXPECT_EQ(traced.unsupported, 0);
        calledWithSurfaces += !real.targetCalls.empty() || !real.formatCalls.empty();
    }
    // The comparison must have had calls to compare where the plug-in paints.
    const SurfaceCase& c = GetParam();
    const bool anyPaints = c.state != OutsideTheTable && !c.nullFormat && !c.nullTarget;
    EXPECT_EQ(calledWithSurfaces > 0, anyPaints);

    TraceLog trace;
    std::string error;
    ASSERT_TRUE(ReadTraceLogAt(logPath, &trace, &error)) << error;
    EXPECT_FALSE(trace.calls.empty()) << "the traced calls are logged";
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceCallsThroughTheCopy, ::testing::ValuesIn(SurfaceCases),
                         [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

// Four threads at once, each painting on a slot and surfaces of its own:
// through the copy each surface still receives its own thread's calls
// alone, as without it (a proxy serves one call and shares nothing).
TEST_F(TracingCopy, SurfaceCallsFromFourThreadsAtOnceAreThePluginsOwn)
{
    const int Threads = 4;
    TestSurface targets[Threads], formats[Threads];
    for (int i = 0; i < Threads; ++i) {
        ASSERT_TRUE(CreateTestSurface(64, 24, 32, &targets[i]));
        ASSERT_TRUE(CreateTestSurface(4, 4, 32, &formats[i]));
    }
    // Each thread's surfaces' calls, as words, in the run through one DLL.
    auto run = [&](const wchar_t* dll) {
        std::vector<std::vector<std::string>> calls;
        PluginLibrary p;
        EXPECT_TRUE(LoadPluginFrom(&p, dll));
        if (p.module == nullptr)
            return calls;
        std::vector<WrappedSurface*> wrapped;
        for (int i = 0; i < Threads; ++i) {
            wrapped.push_back(new WrappedSurface(targets[i]));
            wrapped.push_back(new WrappedSurface(formats[i]));
        }
        std::vector<std::thread> threads;
        std::vector<int32_t> results(Threads, -1);
        for (int i = 0; i < Threads; ++i)
            threads.emplace_back([&, i] {
                const uint32_t slot = uint32_t(i);
                p.postInitialize(0, slot, 0, nullptr, nullptr);
                results[i] = p.preDeinitialize(0, slot, 0, wrapped[2 * i + 1], wrapped[2 * i]);  // 500 ms
            });
        for (std::thread& thread : threads)
            thread.join();
        UnloadPlugin(&p);
        EXPECT_EQ(results, std::vector<int32_t>(Threads, ResultOk));
        for (WrappedSurface* surface : wrapped) {
            calls.push_back(CallWords(*surface));
            delete surface;
        }
        return calls;
    };
    const std::vector<std::vector<std::string>> real = run(L"K2VXJQ_DD.real.dll");
    const std::vector<std::vector<std::string>> traced = run(L"K2VXJQ_DD.dll");
    ASSERT_EQ(real.size(), size_t(2 * Threads));
    EXPECT_EQ(traced, real);
    for (int i = 0; i < Threads; ++i) {
        EXPECT_EQ(real[2 * i].size(), 9u) << "the target's description, two locks and two device contexts";
        EXPECT_EQ(real[2 * i + 1].size(), 1u) << "the format's depth";
    }
    TraceLog trace;
    std::string error;
    ASSERT_TRUE(ReadTraceLogAt(logPath, &trace, &error)) << error;
    const std::vector<TracedCall> deinitialize = TracedCallsOf(trace.calls, K2V_DDPreDeinitializeName);
    ASSERT_EQ(deinitialize.size(), size_t(Threads));
    for (const TracedCall& call : deinitialize) {
        EXPECT_EQ(SurfaceText(call.target), "offscreen sysmem hidden 64x24 pitch=" +
                                                std::to_string(targets[call.slot].pitch) + " bpp=32");
        EXPECT_EQ(SurfaceText(call.format),
                  "unknown unknown-memory unknown-visibility unknown-size pitch=unknown bpp=32");
    }
    for (int i = 0; i < Threads; ++i) {
        ReleaseTestSurface(&targets[i]);
        ReleaseTestSurface(&formats[i]);
    }
}

}  // namespace
