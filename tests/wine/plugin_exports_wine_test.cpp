// The built DLL, loaded and called through its exports as a host does, on
// real DirectDraw surfaces wrapped so that their use can be seen and failed.
// Built a second time with K2V_TRACED, the same cases run through the
// tracing copy, which sits beside the test program as K2VXJQ_DD.dll with
// the plug-in as K2VXJQ_DD.real.dll: every result must be the same, and the
// copy's log says what happened. The copy calls nothing of its own on the
// surfaces: what it logs of them is what the plug-in's own calls learned.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "ddraw_surfaces.h"
#include "plugin_library.h"
#include "stack_probe.h"
#include "stopwatch.h"
#include "model/trace_warnings.h"
#include "trace_log_file.h"
#include "wrapped_surface.h"

namespace {

const std::vector<COLORREF> FillRows(10, Red);

const uint32_t Width = 321;  // 1284 bytes a row

#ifdef K2V_TRACED
const bool Traced = true;
#else
const bool Traced = false;
#endif

class PluginExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Traced)
            logPath = UseFreshTraceLog(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(LoadPlugin(&plugin));
        ASSERT_TRUE(CreateTestSurface(Width, 24, 32, &targetSurface));
        ASSERT_TRUE(CreateTestSurface(4, 4, 32, &formatSurface));
        before = PatternFor(targetSurface, 3);
        WriteSurface(targetSurface, before);
        target = new WrappedSurface(targetSurface);
        format = new WrappedSurface(formatSurface);
    }
    void TearDown() override
    {
        EXPECT_EQ(target->unsupportedCalls + format->unsupportedCalls, 0)
            << "only description, format, lock, unlock and device contexts are used";
        for (const SurfaceCall& call : format->calls)
            EXPECT_EQ(call.method, "GetPixelFormat") << "the format surface is only asked its depth";
        delete target;
        delete format;
        ReleaseTestSurface(&targetSurface);
        ReleaseTestSurface(&formatSurface);
        UnloadPlugin(&plugin);  // the next test loads it afresh, flags at zero
    }

    bool ShowsRows(const std::vector<uint8_t>& bytes, const std::vector<COLORREF>& rows) const
    {
        for (uint32_t row = 0; row < rows.size(); ++row)
            if (!RowIs(targetSurface, bytes, row, rows[row]))
                return false;
        return true;
    }

    // Lock and unlock exactly as the host's surfaces expect them.
    void ExpectWellFormedSurfaceCalls() const
    {
        void* locked = nullptr;
        for (const SurfaceCall& call : target->calls) {
            if (call.method == "GetSurfaceDesc" || call.method == "Lock") {
                EXPECT_EQ(call.size, 108u);
            }
            if (call.method == "Lock") {
                EXPECT_EQ(call.flags, DWORD(DDLOCK_WAIT));
                EXPECT_FALSE(call.rect);
                EXPECT_FALSE(call.event);
                locked = call.address;
            }
            if (call.method == "Unlock") {
                EXPECT_EQ(call.address, locked);
            }
        }
        for (const SurfaceCall& call : format->calls)
            EXPECT_EQ(call.size, 32u);
    }

    // A surface handed to calls that must not use it: untouched, by the
    // plug-in and, in the traced run, by the tracing copy, which asks nothing.
    static void ExpectUntouched(const WrappedSurface* surface)
    {
        EXPECT_EQ(surface->calls.size(), 0u);
        for (const SurfaceCall& call : surface->calls)
            ADD_FAILURE() << call.method;
    }

    // The copy's log, read as the report reads it.
    std::vector<TracedCall> TracedCalls() const
    {
        TraceLog trace;
        std::string error;
        EXPECT_TRUE(ReadTraceLogAt(logPath, &trace, &error)) << error;
        return trace.calls;
    }

    // The words the copy writes for the test surfaces.
    static std::string OffscreenWords(uint32_t width, uint32_t height, int32_t pitch, uint32_t bitsPerPixel)
    {
        return "offscreen sysmem hidden " + std::to_string(width) + "x" + std::to_string(height) +
               " pitch=" + std::to_string(pitch) + " bpp=" + std::to_string(bitsPerPixel);
    }
    // The format surface, of which the plug-in asks the depth alone.
    static std::string DepthWords(uint32_t bitsPerPixel)
    {
        return "unknown unknown-memory unknown-visibility unknown-size pitch=unknown bpp=" +
               std::to_string(bitsPerPixel);
    }

    PluginLibrary plugin;
    TestSurface targetSurface, formatSurface;
    std::vector<uint8_t> before;
    WrappedSurface* target = nullptr;
    WrappedSurface* format = nullptr;
    std::wstring logPath;
};

TEST_F(PluginExports, EveryExportAnswersToItsNameAndOrdinal)
{
    for (const HostExport& known : HostExports) {
        FARPROC byName = GetProcAddress(plugin.module, known.name);
        FARPROC byOrdinal = GetProcAddress(plugin.module, MAKEINTRESOURCEA(known.ordinal));
        EXPECT_NE(byName, nullptr) << known.name;
        EXPECT_EQ(byName, byOrdinal) << known.name;
    }
}

TEST_F(PluginExports, CarriesTheProjectVersionInItsVersionResource)
{
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(plugin.module, path, MAX_PATH), 0u);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD(K2V_VERSION_MAJOR << 16 | K2V_VERSION_MINOR));
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD(K2V_VERSION_PATCH << 16));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    auto text = [&info](const char* name) -> std::string {
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
        char* value = nullptr;
        UINT chars = 0;
        return VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) ? value : "(none)";
    };
    EXPECT_EQ(text("FileVersion"), K2V_VERSION);
    EXPECT_EQ(text("ProductVersion"), K2V_VERSION);
    EXPECT_NE(text("FileDescription").find("K2VXJQ_DD"), std::string::npos);
}

// The host removes the arguments, so it may pass more than an export reads.
TEST_F(PluginExports, ExtraArgumentsLeaveTheStackBalanced)
{
    uint32_t queueValue = 77;
    const uint32_t args[12] = {1, 4, 3, 0, 0, 6, 7, uint32_t(uintptr_t(&queueValue)), 9, 10, 11, 12};
    struct Expectation {
        const void* function;
        int32_t result;
    } expectations[] = {
        {reinterpret_cast<void*>(plugin.postInitialize), ErrBadSlot},
        {reinterpret_cast<void*>(plugin.postInitializeEx), ErrBadSlot},
        {reinterpret_cast<void*>(plugin.preDeinitialize), ErrBadSlot},
        {reinterpret_cast<void*>(plugin.preStart), ResultOk},
        {reinterpret_cast<void*>(plugin.postStart), ErrBadSlot},
        {reinterpret_cast<void*>(plugin.preQueue), ResultOk},
        {reinterpret_cast<void*>(plugin.postQueue), ResultOk},
        {reinterpret_cast<void*>(plugin.preDisplay), ResultOk},
        {reinterpret_cast<void*>(plugin.postDisplay), ErrBadSlot},
        {reinterpret_cast<void*>(plugin.prePause), ErrBadSlot},
        {reinterpret_cast<void*>(plugin.postPause), ResultOk},
        {reinterpret_cast<void*>(plugin.configure), ResultOk},
        {reinterpret_cast<void*>(plugin.preDisplayRect), ResultOk},
    };
    for (const Expectation& e : expectations) {
        int32_t delta = -1;
        EXPECT_EQ(CallWithArguments(e.function, 12, args, &delta), e.result);
        EXPECT_EQ(delta, 0) << "the export removed arguments itself";
    }
    EXPECT_EQ(queueValue, 0u);
}

// What a host sees over one slot's life: a code at start, at the first
// display, at pause, at the next start and at deinitialise, each held for its
// time and then taken away.
TEST_F(PluginExports, SlotLifecycleShowsEachCodeForItsHold)
{
    struct Step {
        K2V_LifecycleHookProc hook;
        const std::vector<COLORREF>* shows;  // nullptr: nothing
        double holdMs;
    } steps[] = {
        {plugin.postInitialize, nullptr, 0}, {plugin.postStart, &StartRows, 1500},
        {plugin.postDisplay, &StartRows, 1500}, {plugin.postDisplay, nullptr, 0},
        {plugin.postDisplay, nullptr, 0},    {plugin.prePause, &StopRows, 500},
        {plugin.postStart, &StartRows, 1500}, {plugin.postDisplay, nullptr, 0},
        {plugin.preDeinitialize, &StopRows, 500},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(step++));
        const size_t snapshotsBefore = target->snapshots.size();
        Stopwatch stopwatch;
        EXPECT_EQ(s.hook(0, 0, 0, format, target), ResultOk);
        const double elapsedMs = stopwatch.ElapsedMs();
        if (s.shows == nullptr) {
            EXPECT_EQ(target->snapshots.size(), snapshotsBefore) << "painted when nothing was due";
            EXPECT_LT(elapsedMs, 250.0) << "held when nothing was due";
            continue;
        }
        EXPECT_GE(elapsedMs, s.holdMs);
        ASSERT_EQ(target->snapshots.size(), snapshotsBefore + 2);
        EXPECT_TRUE(ShowsRows(target->snapshots[snapshotsBefore], *s.shows)) << "the code during the hold";
        EXPECT_TRUE(ShowsRows(target->snapshots[snapshotsBefore + 1], FillRows)) << "the fill before restoring";
        const size_t bandBytes = 10 * size_t(targetSurface.pitch);
        EXPECT_EQ(memcmp(target->snapshots[snapshotsBefore].data() + bandBytes, before.data() + bandBytes,
                         before.size() - bandBytes),
                  0)
            << "row 10 and below stay untouched";
        EXPECT_EQ(ReadSurface(targetSurface), before) << "the host's pixels put back";
    }
    ExpectWellFormedSurfaceCalls();
    if (!Traced)
        return;
    const std::vector<TracedCall> calls = TracedCalls();
    ASSERT_EQ(calls.size(), sizeof(steps) / sizeof(steps[0]));
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("line of step " + std::to_string(i));
        EXPECT_EQ(calls[i].result, ResultOk);
        // The surfaces are described where the plug-in read them: in the calls that paint.
        const bool paints = steps[i].shows != nullptr;
        EXPECT_EQ(SurfaceText(calls[i].target), paints ? OffscreenWords(Width, 24, targetSurface.pitch, 32) : "");
        EXPECT_EQ(SurfaceText(calls[i].format), paints ? DepthWords(32) : "");
        // The test surfaces are off-screen: every code due is told that it cannot reach the screen.
        EXPECT_EQ(HasWarning(calls[i], OffScreenTarget), paints);
        EXPECT_EQ(HasWarning(calls[i], NothingDue), !paints && i != 0) << WarningsText(calls[i].warnings);
        EXPECT_EQ(DisplayText(calls[i].display).rfind("awareness=", 0) == 0, i != 0) << "the painting hooks' display";
    }
    EXPECT_EQ(ExportOf(calls[1]), K2V_DDPostStartName);
    EXPECT_GE(calls[1].durationUs, 1500000) << "the hold is the real call's";
}

// A target that cannot be used, or a call of it that fails, as the host sees it.
struct FaultCase {
    const char* name;
    const char* failMethod;  // nullptr: none
    int occurrence;
    int32_t reportedPitch;
    uint32_t reportedBitsPerPixel;
    uint32_t height;
    int32_t result;
    bool waits;
    const std::vector<COLORREF>* bandAfter;  // nullptr: the host's pixels
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

const int32_t Real = WrappedSurface::RealPitch;

const FaultCase FaultCases[] = {
    {"description fails", "GetSurfaceDesc", 1, Real, 0, 24, ErrTargetUnavailable, false, nullptr},
    {"pixel format fails", "GetPixelFormat", 1, Real, 0, 24, ErrTargetUnavailable, false, nullptr},
    {"zero pitch", nullptr, 0, 0, 0, 24, ErrTargetUnavailable, false, nullptr},
    {"negative pitch", nullptr, 0, -1284, 0, 24, ErrTargetUnavailable, false, nullptr},
    {"fewer rows than the code", nullptr, 0, Real, 0, 9, ErrTargetUnavailable, false, nullptr},
    {"save lock fails", "Lock", 1, Real, 0, 24, ErrTargetUnavailable, false, nullptr},
    {"unlock after save fails", "Unlock", 1, Real, 0, 24, ErrTargetUnavailable, false, nullptr},
    {"no device context for the code", "GetDC", 1, Real, 0, 24, ErrTargetUnavailable, false, nullptr},
    {"no device context for the fill", "GetDC", 2, Real, 0, 24, ErrTargetUnavailable, true, nullptr},
    {"restore lock fails", "Lock", 2, Real, 0, 24, ErrTargetUnavailable, true, &FillRows},
    {"restore unlock fails", "Unlock", 2, Real, 0, 24, ResultOk, true, nullptr},
    {"four bits per pixel", nullptr, 0, Real, 4, 24, ErrFourBitDepth, true, nullptr},
    // No process of 32 bits can allocate two gigabytes: no save buffer.
    {"no save buffer", nullptr, 0, 0x0CCCCCCC, 0, 24, ErrTargetUnavailable, true, &StopRows},
};

class PluginFaults : public PluginExports, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PluginFaults, AreReportedAndLeaveNothingHeld)
{
    const FaultCase& c = GetParam();
    TestSurface low;
    if (c.height != 24) {
        ASSERT_TRUE(CreateTestSurface(Width, c.height, 32, &low));
        delete target;
        target = new WrappedSurface(low);
    }
    if (c.failMethod != nullptr) {
        // The depth is the format surface's; everything else is the target's.
        WrappedSurface* failing = strcmp(c.failMethod, "GetPixelFormat") == 0 ? format : target;
        failing->Fail(c.failMethod, c.occurrence);
    }
    target->reportedPitch = c.reportedPitch;
    format->reportedBitsPerPixel = c.reportedBitsPerPixel;
    ASSERT_EQ(plugin.postInitialize(0, 0, 0, nullptr, nullptr), ResultOk);

    Stopwatch stopwatch;
    EXPECT_EQ(plugin.prePause(0, 0, 0, format, target), c.result);
    const double elapsedMs = stopwatch.ElapsedMs();
    if (c.waits) {
        EXPECT_GE(elapsedMs, 500.0);
    } else {
        EXPECT_LT(elapsedMs, 250.0) << "an unusable target does not hold the host";
    }
    if (c.height == 24) {
        const std::vector<uint8_t> after = ReadSurface(targetSurface);
        if (c.bandAfter == nullptr) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(ShowsRows(after, *c.bandAfter));
            const size_t bandBytes = 10 * size_t(targetSurface.pitch);
            EXPECT_EQ(memcmp(after.data() + bandBytes, before.data() + bandBytes, before.size() - bandBytes), 0);
        }
    }
    if (c.reportedPitch == Real)
        ExpectWellFormedSurfaceCalls();
    if (Traced) {
        const std::vector<TracedCall> pauses = TracedCallsOf(TracedCalls(), K2V_DDPrePauseName);
        ASSERT_EQ(pauses.size(), 1u);
        EXPECT_EQ(pauses[0].result, c.result);
        // Described as the plug-in was told it: a failed question is told
        // as such, and one it never asked is not told at all.
        const bool descriptionFails = c.failMethod != nullptr && strcmp(c.failMethod, "GetSurfaceDesc") == 0;
        const bool formatFails = c.failMethod != nullptr && strcmp(c.failMethod, "GetPixelFormat") == 0;
        EXPECT_EQ(SurfaceText(pauses[0].target),
                  descriptionFails ? "unreadable 0x80004005"
                                   : OffscreenWords(Width, c.height,
                                                    c.reportedPitch == Real ? targetSurface.pitch : c.reportedPitch, 32));
        EXPECT_EQ(SurfaceText(pauses[0].format),
                  descriptionFails ? "" : formatFails ? "unreadable 0x80004005"
                                                      : DepthWords(c.reportedBitsPerPixel == 4 ? 4 : 32));
        EXPECT_EQ(HasWarning(pauses[0], FourBitFormat), c.reportedBitsPerPixel == 4)
            << WarningsText(pauses[0].warnings);
        // Where the plug-in learned nothing of the target, nor does the log.
        EXPECT_EQ(HasWarning(pauses[0], OffScreenTarget), !descriptionFails);
    }
    // Whatever failed, the next signal on this surface gets its lock and device context.
    delete target;
    target = new WrappedSurface(c.height == 24 ? targetSurface : low);
    if (c.height == 24) {
        EXPECT_EQ(plugin.preDeinitialize(0, 0, 0, format, target),
                  c.reportedBitsPerPixel == 4 ? ErrFourBitDepth : ResultOk);
    }
    ReleaseTestSurface(&low);
}

INSTANTIATE_TEST_SUITE_P(Cases, PluginFaults, ::testing::ValuesIn(FaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(PluginExports, PaintingHooksRefuseSlotsOutsideTheTableAtOnce)
{
    for (K2V_LifecycleHookProc hook : {plugin.postStart, plugin.postDisplay, plugin.prePause, plugin.preDeinitialize})
        for (uint32_t slot : {4u, 0xFFFFFFFFu}) {
            Stopwatch stopwatch;
            EXPECT_EQ(hook(0, slot, 0, format, target), ErrBadSlot);
            EXPECT_LT(stopwatch.ElapsedMs(), 250.0) << "held although refused";
        }
    ExpectUntouched(target);
    ExpectUntouched(format);
    if (Traced) {
        const std::vector<TracedCall> calls = TracedCalls();
        ASSERT_EQ(calls.size(), 8u);
        for (const TracedCall& call : calls) {
            EXPECT_EQ(call.result, ErrBadSlot);
            EXPECT_FALSE(HasWarning(call, NothingDue)) << "a slot outside the table is refused, not idle";
        }
    }
}

TEST_F(PluginExports, NullSurfacesAreRefusedAtOnce)
{
    Stopwatch stopwatch;
    EXPECT_EQ(plugin.postDisplay(0, 1, 0, nullptr, target), ErrTargetUnavailable);
    EXPECT_EQ(plugin.preDeinitialize(0, 1, 0, format, nullptr), ErrTargetUnavailable);
    EXPECT_LT(stopwatch.ElapsedMs(), 250.0) << "held although refused";
    ExpectUntouched(target);
    ExpectUntouched(format);
    if (Traced) {
        const std::vector<TracedCall> calls = TracedCalls();
        ASSERT_EQ(calls.size(), 2u);
        // Refused at once: the null surface is told, the other not asked.
        EXPECT_EQ(SurfaceText(calls[0].format), "null");
        EXPECT_EQ(SurfaceText(calls[0].target), "");
        EXPECT_EQ(SurfaceText(calls[1].target), "null");
        EXPECT_EQ(SurfaceText(calls[1].format), "");
        EXPECT_EQ(calls[1].result, ErrTargetUnavailable);
    }
}

}  // namespace
