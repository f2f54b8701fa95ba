/*
 * Samples the top rows on a second thread while a call runs, and keeps the code that stayed up
 * longest. StartWatch starts the thread, which copies the band from the target or the popup and
 * hands it to Record; that extends the current run or ends it and begins another. EndRun moves a
 * run to `longest` if it beats the one there. The two threads share the BandWatch without a lock,
 * so its results may be read only after StopWatch.
 */
#include "band_watcher.h"

#include "band_reads.h"

#include "cable/win32/scoped_objects.h"
#include "cable/win32/top_down_dib.h"
#include "cable/clock.h"
#include "signal/interlace_class.h"

namespace {

const char* const PopupClassName = InterlaceClassName;
enum : DWORD { SampleEveryMs = 2 };

// A memory bitmap as wide as the screen and BandRows high, into which the
// popup's rows are copied.
struct PopupCapture {
    // The order of the members matters: they are initialised from the top, and the bitmap needs
    // the width and the DC and writes `bits`. They are destroyed in reverse, so the selection goes
    // before the bitmap and the DC.
    uint32_t width = uint32_t(GetSystemMetrics(SM_CXSCREEN));
    uint32_t* bits = nullptr;
    ScopedMemoryDc dc{CreateCompatibleDC(nullptr)};
    ScopedGdiObject bitmap{CreateTopDownDib(dc.dc, width, BandRows, &bits)};
    ScopedSelection selected{dc.dc, bitmap.object};
};

bool CopyPopupBand(const PopupCapture& capture, std::vector<Rgb>* pixels)
{
    HWND popup = FindOwnPopup();
    if (popup == nullptr || capture.bits == nullptr)
        return false;
    const ScopedWindowDc window(popup);
    if (window.dc == nullptr)
        return false;
    if (!BitBlt(capture.dc.dc, 0, 0, int(capture.width), int(BandRows), window.dc, 0, 0, SRCCOPY))
        return false;
    // GDI may still hold the blit in its batch; the bitmap's memory must not be read until it is
    // flushed.
    GdiFlush();
    DibToRgb(capture.bits, size_t(capture.width) * BandRows, pixels);
    return true;
}

// The run of the current code has ended: keep it if it lasted longest.
void EndRun(BandWatch* watch)
{
    if (watch->current.decoded.code == SeenNothing)
        return;
    // The first test lets in a code seen in one sample, whose span of 0 would not beat an empty
    // entry's 0. On a tie the earlier run stays.
    if (watch->longest.decoded.code == SeenNothing || watch->current.SpanMs() > watch->longest.SpanMs())
        watch->longest = watch->current;
    watch->current = WatchedCode();
}

void Record(BandWatch* watch, double atMs, std::vector<Rgb>* pixels, uint32_t width)
{
    ++watch->samples;
    const Decoded decoded = DecodeBand(pixels->data(), width, BandRows);
    // The same code again only moves the end of the run: samples at 10, 12 and 14 ms make a span
    // of 4. A sample without a code ends it, so a code that returns starts a new run.
    if (watch->current.decoded.code != SeenNothing && SameDecoded(decoded, watch->current.decoded)) {
        watch->current.lastMs = atMs;
        return;
    }
    EndRun(watch);
    if (decoded.code == SeenNothing)
        return;
    watch->current.decoded = decoded;
    watch->current.firstMs = watch->current.lastMs = atMs;
    // Takes the pixels without copying them and leaves the caller an empty buffer, to be filled by
    // the next copy.
    watch->current.pixels.swap(*pixels);
    watch->current.width = width;
}

// Samples the band of `capture` (the popup's) or, without one, the target's.
void SampleUntilStopped(BandWatch* watch, const PopupCapture* capture)
{
    std::vector<Rgb> pixels;
    // Exchanging 0 for 0 changes nothing; it is an atomic read of the flag.
    while (InterlockedCompareExchange(&watch->stop, 0, 0) == 0) {
        const double atMs = MillisecondsSince(watch->origin);
        const bool copied = capture != nullptr ? CopyPopupBand(*capture, &pixels)
                                               : CopyTargetBand(*watch->display, &pixels);
        // A failed copy is not a sample: it neither extends the run nor ends it.
        if (copied)
            Record(watch, atMs, &pixels, capture != nullptr ? capture->width : watch->display->width);
        // Handling this thread's (empty) queue also gets what it sees out to
        // the X screen.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(SampleEveryMs);
    }
}

DWORD WINAPI WatchBand(void* parameter)
{
    BandWatch* watch = static_cast<BandWatch*>(parameter);
    if (watch->place != InWindow) {
        SampleUntilStopped(watch, nullptr);
        return 0;
    }
    const PopupCapture capture;
    SampleUntilStopped(watch, &capture);
    return 0;
}

}  // namespace

HWND FindOwnPopup()
{
    HWND window = nullptr;
    // Continues after the window found last, as other processes may have popups of the same class.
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
    // Comes last, since the thread reads the fields set above as soon as it runs.
    watch->thread = CreateThread(nullptr, 0, WatchBand, watch, 0, nullptr);
}

void StopWatch(BandWatch* watch)
{
    InterlockedExchange(&watch->stop, 1);
    if (watch->thread != nullptr) {
        // The thread uses the caller's BandWatch, which must not go away before it has ended.
        WaitForSingleObject(watch->thread, INFINITE);
        CloseHandle(watch->thread);
        watch->thread = nullptr;
    }
    // A code still up at the last sample is only in `current`. This counts it, and must follow the
    // wait, because the thread changes the same fields.
    EndRun(watch);
}

