// The Windows-only half of the watcher under Wine, which has no desktop
// duplication: the real seam's answers where duplication cannot be made,
// its pairing of the clocks, and the fake duplication lost at a mode change
// with the real BitBlt reading on what Wine's screen shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "cable/duplicated_screen.h"
#include "cable/win32/bitblt_screen.h"
#include "cable/win32/desktop_screen.h"
#include "cable/win32/dxgi_duplication.h"
#include "fake_duplication.h"
#include "host_window.h"
#include "support/clock.h"

namespace {

// Wine has no duplication: a call names why, the seam stays usable, and a
// frame is neither acquired nor released without one.
TEST(DxgiDuplication, SaysWhichCallFailedWhereThereIsNoDuplication)
{
    std::unique_ptr<DuplicationSeam> seam = MakeDxgiDuplication();
    DuplicatedOutput output;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DuplicateFailure failure = seam->Duplicate(&output);
        EXPECT_NE(failure.result, uint32_t(DxgiOk));
        EXPECT_FALSE(failure.call.empty());
    }
    int64_t presentTime = 0;
    EXPECT_EQ(seam->AcquireNextFrame(0, &presentTime), uint32_t(DxgiErrorInvalidCall));
    EXPECT_EQ(seam->ReleaseFrame(), uint32_t(DxgiErrorInvalidCall));
    seam->Release();
}

// The pairing's counter, put on the watchers' clock, falls between readings
// of that clock taken around it.
TEST(DxgiDuplication, PairsThePerformanceCounterWithTheWatchersClock)
{
    std::unique_ptr<DuplicationSeam> seam = MakeDxgiDuplication();
    const int64_t beforeUs = UnixMicrosecondsNow();
    const ClockPairing pairing = seam->PairClocks();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const int64_t afterUs = UnixMicrosecondsNow();
    EXPECT_GT(pairing.frequency, 0);
    EXPECT_GE(pairing.unixUs, beforeUs);
    EXPECT_LE(pairing.unixUs, afterUs);
    const int64_t counterUs = PresentTimeUs(pairing, counter.QuadPart);
    EXPECT_GE(counterUs, beforeUs - 1);
    EXPECT_LE(counterUs, afterUs + 1);
}

TEST(DesktopScreen, TheFirstLinesSayWhyItReadsByBitBlt)
{
    std::string error;
    std::unique_ptr<DuplicatedScreen> screen = OpenDesktopScreen(StretchedCodeRows, &error);
    ASSERT_NE(screen, nullptr) << error;
    EXPECT_EQ(screen->MethodName(), "BitBlt from the screen's device context");
    EXPECT_NE(screen->WhyBitBlt().find(" returned "), std::string::npos) << screen->WhyBitBlt();
    EXPECT_EQ(screen->Width(), uint32_t(GetSystemMetrics(SM_CXSCREEN)));
}

LRESULT CALLBACK PlainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The start code's ten rows across a full-screen window.
void PaintStartCode(HWND window)
{
    const COLORREF rows[] = {RGB(255, 0, 0),   RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 255, 0),
                             RGB(255, 255, 0), RGB(255, 255, 0), RGB(255, 255, 0), RGB(255, 255, 0),
                             RGB(0, 255, 0),   RGB(0, 255, 0)};
    HDC dc = GetDC(window);
    for (int y = 0; y < 10; ++y) {
        HBRUSH brush = CreateSolidBrush(rows[y]);
        const RECT row = {0, y, GetSystemMetrics(SM_CXSCREEN), y + 1};
        FillRect(dc, &row, brush);
        DeleteObject(brush);
    }
    ReleaseDC(window, dc);
}

// Duplication lost at a mode change and refused since: the real BitBlt
// reads on, and sees the code Wine's screen shows.
TEST(DesktopScreen, ReadsByBitBltWhileDuplicationIsRefused)
{
    FakeDesk desk;
    desk.output.width = uint32_t(GetSystemMetrics(SM_CXSCREEN));
    desk.output.height = uint32_t(GetSystemMetrics(SM_CYSCREEN));
    desk.modeChanges = {{desk.nowUs + desk.duplicateUs + 2 * desk.pollUs, desk.output}};
    desk.refusals = {{desk.modeChanges[0].atUs, INT64_MAX, ResultAccessDenied}};
    std::string error;
    std::unique_ptr<DuplicatedScreen> screen =
        OpenDuplicatedScreen(MakeFakeDuplication(&desk), OpenBitBltScreen(StretchedCodeRows), StretchedCodeRows, &error);
    ASSERT_NE(screen, nullptr) << error;
    EXPECT_EQ(screen->MethodName(), "desktop duplication");

    HWND window = CreateFullScreenWindow("K2vDesktopScreenTest", "desktop screen test", PlainWindow);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    PaintStartCode(window);
    Decoded seen;
    std::vector<Rgb> pixels;
    // Each read answers at once; the painting reaches the screen once this
    // thread has handled its messages.
    for (int read = 0; read < 200 && seen.code != SeenStartCode; ++read) {
        HandleMessages();
        if (screen->Capture() != ScreenRowsRead)
            continue;
        screen->RowsRgb(&pixels);
        seen = DecodeBand(pixels.data(), screen->Width(), StretchedCodeRows);
    }
    DestroyWindow(window);
    HandleMessages();
    EXPECT_EQ(seen.code, SeenStartCode);
    EXPECT_EQ(screen->MethodName(), "BitBlt from the screen's device context");
    // The real BitBlt does not move the fake desk's clock: no try again yet.
    EXPECT_EQ(screen->WhyBitBlt(), "desktop duplication lost (AcquireNextFrame returned DXGI_ERROR_ACCESS_LOST); "
                                   "trying to duplicate again every 50 ms for 10000 ms");
}

}  // namespace
