// The two signallers' overhead under Wine: the plug-in's logic linked with
// the real platform layer, with a hold of 0, against the same system calls
// made inline. Surfaces are real DirectDraw surfaces in system memory.
#include <windows.h>

#include <stdio.h>

#include "bench_timing.h"
#include "ddraw_surfaces.h"
#include "inline_signals.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"
#include "signal/surface_signaller.h"
#include "signal/window_signaller.h"

namespace {

// Filled by main before the first comparison, so the inline side's timed loops do no palette
// conversion.
COLORREF StartColors[CodeLineCount];
COLORREF InterlaceColors[CodeLineCount];

// Both arrays must hold CodeLineCount entries.
void ColorsOf(const uint32_t* code, COLORREF* colors)
{
    for (uint32_t line = 0; line < CodeLineCount; ++line)
        colors[line] = PaletteColor(code[line]);
}

void PluginSurfaceSignal(void* context, int calls)
{
    // The same surface pointer that the inline side uses, only under the type the signaller takes;
    // both sides get one context and so paint one surface.
    HostSurface* surface = reinterpret_cast<HostSurface*>(static_cast<TestSurface*>(context)->surface);
    for (int i = 0; i < calls; ++i)
        if (SignalOnSurface(surface, surface, StartCode, CodeLineCount, 0) != ResultOk)
            BenchFailed("SignalOnSurface");
}

void InlineSurfaceSignalCalls(void* context, int calls)
{
    IDirectDrawSurface* surface = static_cast<TestSurface*>(context)->surface;
    for (int i = 0; i < calls; ++i)
        if (!InlineSurfaceSignal(surface, surface, StartColors, CodeLineCount, 0))
            BenchFailed("the inline surface signal");
}

void PluginWindowSignal(void*, int calls)
{
    for (int i = 0; i < calls; ++i)
        if (SignalInWindow(0, InterlaceCode, CodeLineCount, 0) != ResultOk)
            BenchFailed("SignalInWindow");
}

void InlineWindowSignalCalls(void*, int calls)
{
    for (int i = 0; i < calls; ++i)
        if (!InlineWindowSignal(InterlaceColors, CodeLineCount, 0))
            BenchFailed("the inline window signal");
}

struct SurfaceRow {
    const char* name;
    uint32_t width, height, bitsPerPixel;
};

// The three 32-bit sizes show whether the overhead grows with the surface: 3840x2160 has 27 times
// the pixels of 640x480. The last row repeats the middle size at 16 bits.
const SurfaceRow SurfaceRows[] = {
    {"SignalOnSurface, 640x480x32", 640, 480, 32},
    {"SignalOnSurface, 1920x1080x32", 1920, 1080, 32},
    {"SignalOnSurface, 3840x2160x32", 3840, 2160, 32},
    {"SignalOnSurface, 1920x1080x16", 1920, 1080, 16},
};

// An odd count makes the median a sample that was really measured, here index 30 of the sorted 61.
// With 20 calls a sample, each side makes 1220 timed calls.
const int SurfaceSamples = 61;
const int SurfaceCallsPerSample = 20;
const int WindowSamples = 61;

void CompareSurfaceSignals()
{
    for (const SurfaceRow& row : SurfaceRows) {
        TestSurface surface;
        // A surface that cannot be created makes the exit code 1, but the remaining sizes are
        // still timed.
        if (!CreateTestSurface(row.width, row.height, row.bitsPerPixel, &surface)) {
            BenchFailed(row.name);
            continue;
        }
        // Filled ahead of Compare, so the cost of writing the whole surface stays out of the
        // samples.
        WriteSurface(surface, PatternFor(surface, row.width));
        // Compare finishes with the context before it returns, so the local surface can be
        // released right after. With no hold, the target of 1.1 allows a plug-in median of 110 us
        // against a baseline of 100 us.
        Compare({"surface signal, hold 0", row.name, 1.1, PluginSurfaceSignal, InlineSurfaceSignalCalls, &surface,
                 SurfaceSamples, SurfaceCallsPerSample, 0, false});
        ReleaseTestSurface(&surface);
    }
}

void CompareWindowSignals()
{
    // Registered once, before any timing, for the inline side's windows. If it fails, the row is
    // left out and the run counts a failure.
    if (!RegisterInlineWindowClass()) {
        BenchFailed("registering the inline window class");
        return;
    }
    Compare({"window signal, hold 0", "SignalInWindow", 1.1, PluginWindowSignal, InlineWindowSignalCalls, nullptr,
             WindowSamples, 1, 0, false});
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (!ReadBenchArguments("k2v_signal_bench", argc, argv, &status))
        return status;
    ColorsOf(StartCode, StartColors);
    ColorsOf(InterlaceCode, InterlaceColors);
    // Checked up front, so without DirectDraw the program ends with one message, before the window
    // row too.
    if (TestDirectDraw() == nullptr) {
        fprintf(stderr, "no DirectDraw\n");
        return 1;
    }
    CompareSurfaceSignals();
    CompareWindowSignals();
    return BenchExitCode();
}
