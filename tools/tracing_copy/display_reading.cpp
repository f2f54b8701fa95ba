// The display as the calling thread sees it: its DPI awareness, the DPI the
// system is at, the screen's size in the thread's own metrics and in the
// display mode's pixels. The DPI functions came with Windows 10 (and
// IsProcessDPIAware with Vista): they are looked up at run time, so that the
// copy loads on any Windows. The system's DPI and the mode are read in a
// per-monitor aware context, entered as the plug-in enters it for its
// popup.
#include "tracing_copy.h"

#include "support/win32/dpi_awareness.h"
#include "support/win32/optional_export.h"

namespace {

typedef DPI_AWARENESS_CONTEXT(WINAPI* GetThreadContextProc)();
typedef DPI_AWARENESS(WINAPI* AwarenessProc)(DPI_AWARENESS_CONTEXT);
typedef BOOL(WINAPI* ContextsEqualProc)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
typedef UINT(WINAPI* SystemDpiProc)();
typedef BOOL(WINAPI* ProcessAwareProc)();

struct DpiFunctions {
    GetThreadContextProc getThreadContext;
    AwarenessProc awarenessOf;
    ContextsEqualProc contextsEqual;
    SystemDpiProc systemDpi;
    ProcessAwareProc processAware;  // Vista and later
};

INIT_ONCE lookedUp = INIT_ONCE_STATIC_INIT;
DpiFunctions dpi;

// The screen's metrics and the display mode cost over 100 us to read under
// Wine 8, which a per-frame K2V_DDPostDisplay must not pay: a call that
// paints reads them afresh, any other takes a reading at most a second old
// made in the same awareness (the metrics depend on it).
struct DisplayReading {
    TracedDisplay display;
    ULONGLONG takenMs;  // 0: none yet
};
SRWLOCK reading = SRWLOCK_INIT;
DisplayReading lastReading;
const ULONGLONG ReadingKeptMs = 1000;

BOOL CALLBACK LookUp(INIT_ONCE*, void*, void**)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    dpi.getThreadContext = OptionalExport<GetThreadContextProc>(user32, "GetThreadDpiAwarenessContext");
    dpi.awarenessOf = OptionalExport<AwarenessProc>(user32, "GetAwarenessFromDpiAwarenessContext");
    dpi.contextsEqual = OptionalExport<ContextsEqualProc>(user32, "AreDpiAwarenessContextsEqual");
    dpi.systemDpi = OptionalExport<SystemDpiProc>(user32, "GetDpiForSystem");
    dpi.processAware = OptionalExport<ProcessAwareProc>(user32, "IsProcessDPIAware");
    return TRUE;
}

DpiAwareness Awareness()
{
    if (dpi.getThreadContext != nullptr && dpi.awarenessOf != nullptr) {
        DPI_AWARENESS_CONTEXT context = dpi.getThreadContext();
        if (dpi.contextsEqual != nullptr && dpi.contextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
            return PerMonitorAwareV2;
        switch (dpi.awarenessOf(context)) {
        case DPI_AWARENESS_UNAWARE: return DpiUnaware;
        case DPI_AWARENESS_SYSTEM_AWARE: return SystemAware;
        case DPI_AWARENESS_PER_MONITOR_AWARE: return PerMonitorAware;
        default: return AwarenessUnknown;
        }
    }
    if (dpi.processAware != nullptr)
        return dpi.processAware() ? SystemAware : DpiUnaware;
    return AwarenessUnknown;
}

// The screen's size as the thread sees it; then, since an unaware thread is
// told 96 and the scaled size whatever the desktop is at, the system's DPI
// and the display mode in a per-monitor aware context, the thread's own put
// back after.
DisplayReading ReadDisplay(DpiAwareness awareness)
{
    DisplayReading reading = {};
    TracedDisplay& display = reading.display;
    display.awareness = awareness;
    display.logicalWidth = uint32_t(GetSystemMetrics(SM_CXSCREEN));
    display.logicalHeight = uint32_t(GetSystemMetrics(SM_CYSCREEN));
    {
        const PerMonitorDpiContext aware;
        display.dpi = dpi.systemDpi != nullptr ? dpi.systemDpi() : DesktopDpi();
        DEVMODEW mode = {};
        mode.dmSize = sizeof(mode);
        if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
            display.physicalWidth = mode.dmPelsWidth;
            display.physicalHeight = mode.dmPelsHeight;
        }
    }
    reading.takenMs = GetTickCount64();
    return reading;
}

DisplayReading Display(DpiAwareness awareness, bool fresh)
{
    AcquireSRWLockShared(&reading);
    const DisplayReading kept = lastReading;
    ReleaseSRWLockShared(&reading);
    if (!fresh && kept.takenMs != 0 && kept.display.awareness == awareness &&
        GetTickCount64() - kept.takenMs < ReadingKeptMs)
        return kept;
    const DisplayReading taken = ReadDisplay(awareness);
    AcquireSRWLockExclusive(&reading);
    lastReading = taken;
    ReleaseSRWLockExclusive(&reading);
    return taken;
}

}  // namespace

void DescribeDisplay(bool fresh, TracedDisplay* described)
{
    InitOnceExecuteOnce(&lookedUp, LookUp, nullptr, nullptr);
    *described = Display(Awareness(), fresh).display;
}
