// A real surface loss while the start code is up. An exclusive full-screen
// host, at the display's own mode, hands its primary surface to
// K2V_DDPostStart as format and target; 300 ms into the hold a second
// program (k2v_mode_changer) changes the display mode, and the host's
// surfaces are lost. The call must return at its time with
// ErrTargetUnavailable, since its restore cannot lock the surface and the
// host's rows keep the fill; it must leave nothing behind; and once the host
// has restored its surfaces, its next call must paint again.
//
// Wine marks a host's surfaces lost on the thread that handles its window's
// messages, when that thread handles the WM_DISPLAYCHANGE (or, for a second
// exclusive program, the WM_ACTIVATEAPP) the change sends it. A host whose
// one thread is in the call learns of the loss only from its loop after the
// call, by which time the band is back. So this host is one with a window
// thread of its own: this thread handles the window's messages while a
// drawing thread makes the calls.
//
// The test changes the display mode of the one display, so it runs alone,
// and it puts the display's mode back on every path.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>
#include <winternl.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/win32/scoped_objects.h"
#include "counted_imports.h"
#include "ddraw_surfaces.h"
#include "host_window.h"
#include "mode_changer_process.h"
#include "plugin_library.h"
#include "stopwatch.h"
#include "wrapped_surface.h"

namespace {

enum : DWORD {
    CallBoundMs = 10000,  // a call still running after this has hung
    LoopBoundMs = 2000,
    SettleMs = 200,
};
const double StartHoldMs = 1500;
const uint32_t BandRows = 10;
const std::vector<COLORREF> FillRows(BandRows, Red);  // the closing fill, in the code's first colour
const UINT LoopCheck = WM_APP + 1;
const int CountedFunctionCount = 10;  // every function handle_counts.h counts; the DLL imports them all

DEVMODEA CurrentMode()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

std::string ModeName(const DEVMODEA& mode)
{
    return std::to_string(mode.dmPelsWidth) + "x" + std::to_string(mode.dmPelsHeight) + "x" +
           std::to_string(mode.dmBitsPerPel);
}

volatile LONG LoopChecked = 0;

// The display changes the host's window was told of, each as its new size,
// latest last.
std::vector<std::string> DisplayChanges;

LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LoopCheck)
        InterlockedExchange(&LoopChecked, 1);
    if (message == WM_DISPLAYCHANGE)
        DisplayChanges.push_back(std::to_string(LOWORD(lParam)) + "x" + std::to_string(HIWORD(lParam)));
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateHostWindow()
{
    HWND window = CreateFullScreenWindow("K2VSurfaceLossHost", "surface loss host", HostWndProc);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

// What the process holds, seen from inside the DLL (its counted imports) and
// from outside. Wine reports no GDI or USER object counts and no handle count
// for a process (GetProcessHandleCount gives 0); its list of the system's
// handles does list the process's own.
struct Holdings {
    LiveHandleCounts counted;
    DWORD gdiObjects, userObjects;  // 0 where the system does not report them
    long kernelHandles;
};

long KernelHandles()
{
    std::vector<char> buffer(1 << 16);
    ULONG length = 0;
    NTSTATUS status;
    while ((status = NtQuerySystemInformation(SystemHandleInformation, buffer.data(), ULONG(buffer.size()),
                                              &length)) == NTSTATUS(0xC0000004))  // STATUS_INFO_LENGTH_MISMATCH
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return -1;
    const auto* list = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
    long mine = 0;
    for (ULONG i = 0; i < list->Count; ++i)
        mine += list->Handle[i].OwnerPid == GetCurrentProcessId();
    return mine;
}

Holdings Now()
{
    Holdings now = {};
    now.counted = LiveHandles;
    now.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    now.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    now.kernelHandles = KernelHandles();
    return now;
}

// The call made the signal's brushes and its save buffer through the
// counters, and gave every one back.
void ExpectSameHoldings(const Holdings& before, const Holdings& after)
{
    EXPECT_EQ(after.counted.brushes, before.counted.brushes);
    EXPECT_EQ(after.counted.windowDcs, before.counted.windowDcs);
    EXPECT_EQ(after.counted.windows, before.counted.windows);
    EXPECT_EQ(after.counted.blocks, before.counted.blocks);
    EXPECT_GE(after.counted.handedOut - before.counted.handedOut, long(BandRows) + 1)
        << "the code's brushes and the save buffer went through the counters";
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    EXPECT_EQ(after.userObjects, before.userObjects);
    EXPECT_NE(after.kernelHandles, -1) << "the system's handle list could not be read";
    EXPECT_EQ(after.kernelHandles, before.kernelHandles);
}

// Narrow vertical stripes in colours that are no code's, across the top rows.
void PaintPicture(IDirectDrawSurface* surface, int width)
{
    HDC dc = nullptr;
    if (surface->GetDC(&dc) != DD_OK)
        return;
    const COLORREF stripes[] = {RGB(40, 90, 160), RGB(200, 200, 200), RGB(90, 40, 40), RGB(20, 140, 60)};
    for (int x = 0, i = 0; x < width; x += 16, ++i) {
        const ScopedGdiObject brush(CreateSolidBrush(stripes[i % 4]));
        const RECT stripe = {x, 0, x + 16, 2 * int(BandRows)};
        FillRect(dc, &stripe, static_cast<HBRUSH>(brush.object));
    }
    surface->ReleaseDC(dc);
}

std::vector<uint8_t> Band(const TestSurface& surface, const std::vector<uint8_t>& bytes)
{
    const size_t bandBytes = size_t(BandRows) * surface.pitch;
    if (bytes.size() < bandBytes)
        return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + bandBytes);
}

bool ShowsRows(const TestSurface& surface, const std::vector<uint8_t>& bytes, const std::vector<COLORREF>& rows)
{
    if (bytes.empty())
        return false;
    for (uint32_t row = 0; row < rows.size(); ++row)
        if (!RowIs(surface, bytes, row, rows[row]))
            return false;
    return true;
}

std::string CallsAndResults(const WrappedSurface& surface)
{
    std::string text;
    char result[16];
    for (const SurfaceCall& call : surface.calls) {
        snprintf(result, sizeof(result), "%08lx", static_cast<unsigned long>(call.result));
        text += (text.empty() ? "" : ", ") + call.method + " " + result;
    }
    return text;
}

// One call of a hook on the host's drawing thread, the surface as format and target.
struct DrawingCall {
    K2V_LifecycleHookProc hook;
    IDirectDrawSurface* surface;
    const Stopwatch* clock;
    int32_t result;
    double startMs, endMs;
    volatile LONG begun;  // the drawing thread is about to call
};

DWORD WINAPI MakeCall(void* context)
{
    DrawingCall* call = static_cast<DrawingCall*>(context);
    call->startMs = call->clock->ElapsedMs();
    InterlockedExchange(&call->begun, 1);
    call->result = call->hook(0, 0, 0, call->surface, call->surface);
    call->endMs = call->clock->ElapsedMs();
    return 0;
}

// A call that has not returned within its bound may still be using the host's
// surfaces, so nothing can be released: the display's mode goes back and the
// test program ends.
[[noreturn]] void AbandonHungCall()
{
    ADD_FAILURE() << "the call has not returned within " << CallBoundMs << " ms";
    PutDisplayModeBack();
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 1);
    for (;;) {
    }
}

class SurfaceLossDuringHold : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        displayModeBefore = CurrentMode();
        ASSERT_TRUE(LoadPlugin(&plugin));
        ASSERT_EQ(CountImports(plugin.module), CountedFunctionCount);
        window = CreateHostWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
        ASSERT_EQ(directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(SetOwnMode(), DD_OK);
        DDSURFACEDESC desc = {};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(directDraw->CreateSurface(&desc, &primary.surface, nullptr), DD_OK);
        DDSURFACEDESC actual = {};
        actual.dwSize = sizeof(actual);
        ASSERT_EQ(primary.surface->GetSurfaceDesc(&actual), DD_OK);
        primary.width = actual.dwWidth;
        primary.height = actual.dwHeight;
        primary.pitch = actual.lPitch;
        primary.bitsPerPixel = actual.ddpfPixelFormat.dwRGBBitCount;
        primary.format = actual.ddpfPixelFormat;
        ASSERT_EQ(plugin.postInitialize(0, 0, 0, primary.surface, primary.surface), ResultOk);
    }

    void TearDown() override
    {
        FinishModeChanger(&changer);
        if (primary.surface != nullptr)
            primary.surface->Release();
        if (directDraw != nullptr) {
            directDraw->RestoreDisplayMode();
            directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
            directDraw->Release();
        }
        if (window != nullptr)
            DestroyWindow(window);
        PutDisplayModeBack();
        EXPECT_EQ(ModeName(CurrentMode()), ModeName(displayModeBefore)) << "the display's mode was not put back";
        UnloadPlugin(&plugin);
    }

    HRESULT SetOwnMode()
    {
        return directDraw->SetDisplayMode(displayModeBefore.dmPelsWidth, displayModeBefore.dmPelsHeight,
                                          displayModeBefore.dmBitsPerPel);
    }

    HRESULT RestoreAllSurfaces()
    {
        ScopedCom<IDirectDraw7> directDraw7;
        const HRESULT status =
            directDraw->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(directDraw7.Out()));
        if (status != DD_OK)
            return status;
        return directDraw7->RestoreAllSurfaces();
    }

    // The host's picture across the top rows, settled, and its band as the
    // surface's memory holds it.
    std::vector<uint8_t> ShowPicture()
    {
        PaintPicture(primary.surface, int(primary.width));
        HandleMessagesFor(SettleMs);
        return Band(primary, ReadSurface(primary));
    }

    // The hook on the drawing thread while this thread handles the window's
    // messages and watches for the moment the surfaces are lost. With a mode
    // changer, it is told to go once the drawing thread is in the call, so
    // that its change comes 300 ms into the call however late a loaded
    // machine starts the thread.
    DrawingCall Call(K2V_LifecycleHookProc hook, IDirectDrawSurface* surface, const ModeChanger* goOnceBegun = nullptr)
    {
        DrawingCall call = {hook, surface, &clock, -1, 0, 0, 0};
        lostAtMs = -1;
        HANDLE thread = CreateThread(nullptr, 0, MakeCall, &call, 0, nullptr);
        if (thread == nullptr) {
            ADD_FAILURE() << "no drawing thread";
            return call;
        }
        const DWORD start = GetTickCount();
        while (MsgWaitForMultipleObjects(1, &thread, FALSE, 5, QS_ALLINPUT) != WAIT_OBJECT_0) {
            if (goOnceBegun != nullptr && InterlockedCompareExchange(&call.begun, 0, 0) != 0) {
                TellModeChangerToGo(*goOnceBegun);
                goOnceBegun = nullptr;
            }
            if (lostAtMs < 0 && primary.surface->IsLost() == DDERR_SURFACELOST)
                lostAtMs = clock.ElapsedMs();
            if (GetTickCount() - start > CallBoundMs)
                AbandonHungCall();
            HandleMessages();
        }
        CloseHandle(thread);
        return call;
    }

    // The host's loop goes on: a message posted after the call is handled.
    bool LoopStillRuns()
    {
        InterlockedExchange(&LoopChecked, 0);
        PostMessageA(window, LoopCheck, 0, 0);
        const DWORD start = GetTickCount();
        while (!LoopChecked && GetTickCount() - start < LoopBoundMs)
            HandleMessagesFor(5);
        return LoopChecked != 0;
    }

    DEVMODEA displayModeBefore = {};
    PluginLibrary plugin;
    HWND window = nullptr;
    IDirectDraw* directDraw = nullptr;
    TestSurface primary;
    ModeChanger changer;
    Stopwatch clock;
    double lostAtMs = -1;
};

TEST_P(SurfaceLossDuringHold, TheCallFailsItsRestoreAtItsTimeAndTheHostPaintsAgainOnceItRestores)
{
    const std::vector<uint8_t> picture = ShowPicture();
    ASSERT_FALSE(picture.empty());
    ASSERT_TRUE(StartModeChanger(GetParam(), &changer)) << "k2v_mode_changer did not get ready";

    // The start code, and the mode change 300 ms into its hold.
    WrappedSurface lostTarget(primary);
    const Holdings beforeLoss = Now();
    const DrawingCall lost = Call(plugin.postStart, lostTarget.AsInterface(), &changer);
    const Holdings afterLoss = Now();
    const HRESULT lostOnReturn = primary.surface->IsLost();
    printf("the call: %s after %.1f ms, the surfaces lost %.1f ms into it; its surface calls: %s\n",
           lost.result == ErrTargetUnavailable ? "ErrTargetUnavailable" : std::to_string(lost.result).c_str(),
           lost.endMs - lost.startMs, lostAtMs - lost.startMs, CallsAndResults(lostTarget).c_str());

    EXPECT_EQ(lost.result, ErrTargetUnavailable) << "the host must learn that its rows still hold the fill";
    EXPECT_GE(lost.endMs - lost.startMs, StartHoldMs);
    EXPECT_GT(lostAtMs, lost.startMs) << "the surfaces were not lost during the call";
    EXPECT_LT(lostAtMs, lost.endMs) << "the surfaces were lost only after the call";
    EXPECT_EQ(lostOnReturn, DDERR_SURFACELOST);
    ASSERT_FALSE(lostTarget.snapshots.empty());
    EXPECT_TRUE(ShowsRows(primary, lostTarget.snapshots.front(), StartRows)) << "the code was up before the loss";
    ASSERT_GE(lostTarget.Count("Lock"), 2);
    EXPECT_EQ(lostTarget.calls.back().method, "Lock");
    EXPECT_EQ(lostTarget.calls.back().result, DDERR_SURFACELOST) << "the restore's lock";
    ExpectSameHoldings(beforeLoss, afterLoss);
    EXPECT_TRUE(LoopStillRuns());
    EXPECT_EQ(FinishModeChanger(&changer), 0) << "k2v_mode_changer did not change the mode and put it back";
    std::string changes;
    for (const std::string& change : DisplayChanges)
        changes += " " + change;
    printf("display changes told to the host's window:%s\n", changes.c_str());

    // The host sets its mode again, restores its surfaces and its picture.
    EXPECT_EQ(SetOwnMode(), DD_OK);
    EXPECT_EQ(RestoreAllSurfaces(), DD_OK);
    ASSERT_EQ(primary.surface->IsLost(), DD_OK);
    // Wine keeps a lost surface's memory through its restore: there the rows
    // hold the fill, as the call's result said.
    EXPECT_TRUE(ShowsRows(primary, ReadSurface(primary), FillRows)) << "the band after the restore";
    const std::vector<uint8_t> restoredPicture = ShowPicture();
    EXPECT_EQ(restoredPicture, picture) << "the host's picture after the restore";

    // Its next call paints again, and puts the picture back.
    WrappedSurface nextTarget(primary);
    const Holdings beforeNext = Now();
    const DrawingCall next = Call(plugin.postStart, nextTarget.AsInterface());
    const Holdings afterNext = Now();
    EXPECT_EQ(next.result, ResultOk);
    EXPECT_GE(next.endMs - next.startMs, StartHoldMs);
    EXPECT_LT(lostAtMs, 0) << "the surfaces were lost again";
    ASSERT_EQ(nextTarget.snapshots.size(), 2u);
    EXPECT_TRUE(ShowsRows(primary, nextTarget.snapshots[0], StartRows)) << "the code during the hold";
    EXPECT_TRUE(ShowsRows(primary, nextTarget.snapshots[1], FillRows)) << "the fill before restoring";
    EXPECT_EQ(Band(primary, ReadSurface(primary)), restoredPicture) << "the band put back";
    ExpectSameHoldings(beforeNext, afterNext);
    EXPECT_TRUE(LoopStillRuns());
    EXPECT_EQ(nextTarget.unsupportedCalls + lostTarget.unsupportedCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(ModeChanges, SurfaceLossDuringHold, testing::Values("settings", "directdraw"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(strcmp(info.param, "settings") == 0 ? "ChangeDisplaySettings"
                                                                                     : "SecondExclusiveProgram");
                         });

}  // namespace
