#include "support/win32/dpi_awareness.h"

#include <initializer_list>

#include "support/win32/optional_export.h"
#include "support/win32/scoped_objects.h"

namespace {

typedef BOOL(WINAPI* SetContextFunction)(HANDLE);
typedef HRESULT(WINAPI* SetAwarenessFunction)(int);
typedef BOOL(WINAPI* SetAwareFunction)();
typedef HANDLE(WINAPI* SetThreadContextFunction)(HANDLE);

// The values of DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE,
// and of PROCESS_PER_MONITOR_DPI_AWARE, which the headers give only to
// programs built for later systems than k2vhost runs on.
const HANDLE PerMonitorAwareV2 = reinterpret_cast<HANDLE>(-4);
const HANDLE PerMonitorAware = reinterpret_cast<HANDLE>(-3);
const HANDLE SystemAware = reinterpret_cast<HANDLE>(-2);

SetThreadContextFunction SetThreadContext()
{
    return OptionalExport<SetThreadContextFunction>("user32.dll", "SetThreadDpiAwarenessContext");
}
enum : int { ProcessPerMonitorDpiAware = 2 };

}  // namespace

const char* DeclareDpiAware()
{
    // A call refused as denied finds the awareness set before, by the
    // program's manifest or by the system (Wine 8 makes every process aware
    // at 96 DPI).
    const SetContextFunction setContext =
        OptionalExport<SetContextFunction>("user32.dll", "SetProcessDpiAwarenessContext");
    if (setContext != nullptr) {
        // A system with the call but without V2 takes the first per-monitor context.
        if (setContext(PerMonitorAwareV2) || (GetLastError() != ERROR_ACCESS_DENIED && setContext(PerMonitorAware)))
            return "by SetProcessDpiAwarenessContext";
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return "already";
    }
    const SetAwarenessFunction setAwareness = OptionalExport<SetAwarenessFunction>("shcore.dll", "SetProcessDpiAwareness");
    if (setAwareness != nullptr) {
        const HRESULT declared = setAwareness(ProcessPerMonitorDpiAware);
        if (SUCCEEDED(declared))
            return "by SetProcessDpiAwareness";
        if (declared == E_ACCESSDENIED)
            return "already";
    }
    const SetAwareFunction setAware = OptionalExport<SetAwareFunction>("user32.dll", "SetProcessDPIAware");
    if (setAware != nullptr && setAware())
        return "by SetProcessDPIAware, for the whole system";
    return nullptr;
}

PerMonitorDpiContext::PerMonitorDpiContext()
{
    const SetThreadContextFunction setContext = SetThreadContext();
    // Newest first: Windows 10 before 1703 refuses v2, which came with it,
    // and so does Wine 8.
    for (HANDLE context : {PerMonitorAwareV2, PerMonitorAware, SystemAware})
        if (setContext != nullptr && (previous = setContext(context)) != nullptr)
            return;
}

PerMonitorDpiContext::~PerMonitorDpiContext()
{
    if (previous != nullptr)
        SetThreadContext()(previous);
}

UINT DesktopDpi()
{
    const ScopedWindowDc screen(nullptr);
    const int dpi = screen.dc != nullptr ? GetDeviceCaps(screen.dc, LOGPIXELSY) : 0;
    return dpi > 0 ? UINT(dpi) : 96;
}
