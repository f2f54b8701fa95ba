#include "band_watcher.h"

#include "cable/win32/top_down_dib.h"
#include "cable/clock.h"
#include "signal/interlace_class.h"

namespace {

const char* const PopupClassName = InterlaceClassName;
enum : DWORD { SampleEveryMs = 2 };

// A memory bitmap as wide as the screen and BandRows high, into which the
// popup's rows are copied.
struct PopupCapture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
    uint32_t width = 0;
};

void OpenPopupCapture(PopupCapture* capture)
{
    capture->width = uint32_t(GetSystemMetrics(SM_CXSCREEN));
    capture->dc = CreateCompatibleDC(nullptr);
    capture->bitmap = CreateTopDownDib(capture->dc, capture->width, BandRows, &capture->bits);
    capture->previous = SelectObject(capture->dc, capture->bitmap);
}

void ClosePopupCapture(PopupCapture* capture)
{
    SelectObject(capture->dc, capture->previous);
    DeleteObject(capture->bitmap);
    DeleteDC(capture->dc);
}

bool CopyPopupBand(const PopupCapture& capture, std::vector<Rgb>* pixels)
{
    HWND popup = FindOwnPopup();
    if (popup == nullptr || capture.bits == nullptr)
        return false;
    HDC windowDc = GetDC(popup);
    if (windowDc == nullptr)
        return false;
    const BOOL copied = BitBlt(capture.dc, 0, 0, int(capture.width), int(BandRows), windowDc, 0, 0, SRCCOPY);
    ReleaseDC(popup, windowDc);
    if (!copied)
        return false;
    GdiFlush();
    DibToRgb(capture.bits, size_t(capture.width) * BandRows, pixels);
    return true;
}

// The run of the current code has ended: keep it if it lasted longest.
void EndRun(BandWatch* watch)
{
    if (watch->current.decoded.code == SeenNothing)
        return;
    if (watch->longest.decoded.code == SeenNothing || watch->current.SpanMs() > watch->longest.SpanMs())
        watch->longest = watch->current;
    watch->current = WatchedCode();
}

void Record(BandWatch* watch, double atMs, std::vector<Rgb>* pixels, uint32_t width)
{
    ++watch->samples;
    const Decoded decoded = DecodeBand(pixels->data(), width, BandRows);
    if (watch->current.decoded.code != SeenNothing && SameDecoded(decoded, watch->current.decoded)) {
        watch->current.lastMs = atMs;
        return;
    }
    EndRun(watch);
    if (decoded.code == SeenNothing)
        return;
    watch->current.decoded = decoded;
    watch->current.firstMs = watch->current.lastMs = atMs;
    watch->current.pixels.swap(*pixels);
    watch->current.width = width;
}

DWORD WINAPI WatchBand(void* parameter)
{
    BandWatch* watch = static_cast<BandWatch*>(parameter);
    PopupCapture capture;
    if (watch->place == InWindow)
        OpenPopupCapture(&capture);
    std::vector<Rgb> pixels;
    while (InterlockedCompareExchange(&watch->stop, 0, 0) == 0) {
        const double atMs = MillisecondsSince(watch->origin);
        const bool copied = watch->place == InWindow ? CopyPopupBand(capture, &pixels)
                                                     : CopyTargetBand(*watch->display, &pixels);
        if (copied)
            Record(watch, atMs, &pixels, watch->place == InWindow ? capture.width : watch->display->width);
        // Handling this thread's (empty) queue also gets what it sees out to
        // the X screen.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(SampleEveryMs);
    }
    if (watch->place == InWindow)
        ClosePopupCapture(&capture);
    return 0;
}

}  // namespace

HWND FindOwnPopup()
{
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, PopupClassName, nullptr)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return window;
    }
    return nullptr;
}

void StartWatch(BandWatch* watch, const HostDisplay* display, Place place)
{
    watch->display = display;
    watch->place = place;
    QueryPerformanceCounter(&watch->origin);
    watch->stop = 0;
    watch->thread = CreateThread(nullptr, 0, WatchBand, watch, 0, nullptr);
}

void StopWatch(BandWatch* watch)
{
    InterlockedExchange(&watch->stop, 1);
    if (watch->thread != nullptr) {
        WaitForSingleObject(watch->thread, INFINITE);
        CloseHandle(watch->thread);
        watch->thread = nullptr;
    }
    EndRun(watch);
}

