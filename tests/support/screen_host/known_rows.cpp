/*
 * Paints four patterns of ten rows over a window in turn, printing a label and the Unix time for
 * each and handling messages for 300 ms before the next.
 */
#include "known_rows.h"

#include <stdio.h>

#include "support/clock.h"
#include "support/win32/scoped_objects.h"
#include "host_window.h"

namespace {

enum : int { PatternRows = 10 };
enum : DWORD { PatternMs = 300 };

struct Pattern {
    const char* label;
    COLORREF rows[PatternRows];
};

void PaintPattern(HDC dc, const Pattern& pattern)
{
    for (int row = 0; row < PatternRows; ++row) {
        const ScopedGdiObject brush(CreateSolidBrush(pattern.rows[row]));
        // A RECT's bottom edge is exclusive, so row 3 covers only the pixel line y = 3.
        const RECT line = {0, row, GetSystemMetrics(SM_CXSCREEN), row + 1};
        FillRect(dc, &line, static_cast<HBRUSH>(brush.object));
    }
}

}  // namespace

// Ten rows in the given colours across the host's window, delivered by
// handling messages.
void PaintKnownRows(HWND window)
{
    const COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), Y = RGB(255, 255, 0), K = RGB(0, 0, 0),
                   B = RGB(0, 0, 255), P = RGB(128, 128, 128);
    // The second pattern differs from the first only in its last two rows, the third only in its
    // first two.
    const Pattern patterns[] = {
        {"painted_start", {R, R, G, G, Y, Y, Y, Y, G, G}},
        {"painted_stop", {R, R, G, G, Y, Y, Y, Y, K, K}},
        {"painted_unknown", {B, B, G, G, Y, Y, Y, Y, G, G}},
        {"painted_plain", {P, P, P, P, P, P, P, P, P, P}},
    };
    const ScopedWindowDc windowDc(window);
    for (const Pattern& pattern : patterns) {
        // The time is taken before painting, so the pattern cannot be on the screen earlier than
        // its stamp.
        printf("%s %lld\n", pattern.label, UnixMicrosecondsNow());
        PaintPattern(windowDc.dc, pattern);
        HandleMessagesFor(PatternMs);
    }
}
