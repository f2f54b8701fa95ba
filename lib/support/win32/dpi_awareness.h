#pragma once
// On a desktop scaled above 100 %, the system draws the windows of a process
// that has not declared itself DPI aware at 96 DPI and stretches them
// afterwards, with a smoothing filter: a ten-row code painted there reaches
// the screen taller and blurred, and the screen read by such a process is a
// scaled copy. k2vhost declares itself aware before its first window, as a
// host should, unless it is asked to run as a legacy host does.
#include <windows.h>

// Declares the process per-monitor DPI aware with the newest call the system
// has: SetProcessDpiAwarenessContext (Windows 10 1703 and later), then
// SetProcessDpiAwareness from shcore.dll (8.1), then SetProcessDPIAware
// (Vista and 7, aware of the system's DPI only). Says how: "by" the call that
// took it, or "already" when the awareness was set before; null when
// no call took it.
const char* DeclareDpiAware();

// The calling thread in a per-monitor aware context (the newest the system
// takes: v2, then v1, then system aware) for as long as this lives, and in
// its own again after, on every path. On a system without a context per
// thread (before Windows 10 1607) the thread stays as the process is.
struct PerMonitorDpiContext {
    HANDLE previous = nullptr;  // the thread's own; null when none was entered

    PerMonitorDpiContext();
    ~PerMonitorDpiContext();
    PerMonitorDpiContext(const PerMonitorDpiContext&) = delete;
    PerMonitorDpiContext& operator=(const PerMonitorDpiContext&) = delete;
};

// The desktop's DPI as the calling thread sees it: the real one once it is
// aware, 96 when the system scales it for it, and 96 too when the screen
// cannot be asked.
UINT DesktopDpi();
