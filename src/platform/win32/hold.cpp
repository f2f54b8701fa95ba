// The hold. On Windows the code is on the screen as soon as it is painted, and
// the hold is a plain Sleep. Under Wine a thread's drawing into a window (the
// popup, or a primary surface shown through a window) reaches the X server
// only while that thread waits for messages, so a plain Sleep would leave the
// code in memory and the screen unchanged for the whole hold.
#include <windows.h>

#include "platform/platform.h"

namespace {

enum HoldKind { HoldUndecided, HoldSleeps, HoldLetsWindowSystemDeliver };

// Decided on the first hold, not at load. Two threads racing here both
// store the same answer.
HoldKind Kind = HoldUndecided;

bool WindowSystemDeliversOnlyWhileWaiting()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

HoldKind DecideHoldKind()
{
    if (Kind == HoldUndecided)
        Kind = WindowSystemDeliversOnlyWhileWaiting() ? HoldLetsWindowSystemDeliver : HoldSleeps;
    return Kind;
}

LONGLONG ElapsedMilliseconds(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart;
}

// A wait for no object and no kind of input: it returns only when its time is
// up, and it dispatches, removes and reorders none of the thread's messages,
// but while it waits the window system delivers what the thread has drawn.
// The loop keeps the hold whole should the wait ever end early.
void WaitLettingWindowSystemDeliver(uint32_t milliseconds)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    for (LONGLONG elapsed = 0; elapsed < milliseconds; elapsed = ElapsedMilliseconds(start))
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds - elapsed), 0);
}

}  // namespace

void PlatformHold(uint32_t milliseconds)
{
    if (DecideHoldKind() == HoldLetsWindowSystemDeliver)
        WaitLettingWindowSystemDeliver(milliseconds);
    else
        Sleep(milliseconds);
}
