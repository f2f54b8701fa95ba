// The display as the calling thread sees it: its DPI awareness, the DPI the
// system is at, the screen's size in the thread's own metrics and in the
// display mode's pixels; and the clock of the log. The DPI functions came
// with Windows 10, the precise clock with 8: they are looked up at run time,
// so that the copy loads on any Windows.
#include <stdio.h>
#include <string.h>

#include "tracing_copy.h"

#include "cable/win32/dpi_awareness.h"

namespace {

typedef DPI_AWARENESS_CONTEXT(WINAPI* GetThreadContextProc)();
typedef DPI_AWARENESS_CONTEXT(WINAPI* SetThreadContextProc)(DPI_AWARENESS_CONTEXT);
typedef DPI_AWARENESS(WINAPI* AwarenessProc)(DPI_AWARENESS_CONTEXT);
typedef BOOL(WINAPI* ContextsEqualProc)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
typedef UINT(WINAPI* SystemDpiProc)();
typedef BOOL(WINAPI* ProcessAwareProc)();

struct DpiFunctions {
    GetThreadContextProc getThreadContext;
    SetThreadContextProc setThreadContext;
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
    const char* awareness;
    int logicalWidth, logicalHeight;
    uint32_t dpi;
    DWORD width, height;
    ULONGLONG takenMs;  // 0: none yet
};
SRWLOCK reading = SRWLOCK_INIT;
DisplayReading lastReading;
const ULONGLONG ReadingKeptMs = 1000;

template <typename Function>
void Find(HMODULE user32, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

BOOL CALLBACK LookUp(INIT_ONCE*, void*, void**)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr)
        return TRUE;
    Find(user32, "GetThreadDpiAwarenessContext", &dpi.getThreadContext);
    Find(user32, "SetThreadDpiAwarenessContext", &dpi.setThreadContext);
    Find(user32, "GetAwarenessFromDpiAwarenessContext", &dpi.awarenessOf);
    Find(user32, "AreDpiAwarenessContextsEqual", &dpi.contextsEqual);
    Find(user32, "GetDpiForSystem", &dpi.systemDpi);
    Find(user32, "IsProcessDPIAware", &dpi.processAware);
    return TRUE;
}

const char* Awareness()
{
    if (dpi.getThreadContext != nullptr && dpi.awarenessOf != nullptr) {
        DPI_AWARENESS_CONTEXT context = dpi.getThreadContext();
        if (dpi.contextsEqual != nullptr && dpi.contextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
            return "per-monitor-v2";
        switch (dpi.awarenessOf(context)) {
        case DPI_AWARENESS_UNAWARE: return "unaware";
        case DPI_AWARENESS_SYSTEM_AWARE: return "system";
        case DPI_AWARENESS_PER_MONITOR_AWARE: return "per-monitor";
        default: return "unknown";
        }
    }
    if (dpi.processAware != nullptr)
        return dpi.processAware() ? "system" : "unaware";
    return "unknown";
}

// The screen's size as the thread sees it; then, since an unaware thread is
// told 96 and the scaled size whatever the desktop is at, the system's DPI
// and the display mode in a per-monitor aware context (the newest the
// system takes), the thread's own put back after.
DisplayReading ReadDisplay(const char* awareness)
{
    DisplayReading display = {};
    display.awareness = awareness;
    display.logicalWidth = GetSystemMetrics(SM_CXSCREEN);
    display.logicalHeight = GetSystemMetrics(SM_CYSCREEN);
    const DPI_AWARENESS_CONTEXT aware[] = {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2,
                                           DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE,
                                           DPI_AWARENESS_CONTEXT_SYSTEM_AWARE};
    DPI_AWARENESS_CONTEXT previous = nullptr;
    for (int i = 0; i < 3 && previous == nullptr && dpi.setThreadContext != nullptr; ++i)
        previous = dpi.setThreadContext(aware[i]);
    display.dpi = dpi.systemDpi != nullptr ? dpi.systemDpi() : DesktopDpi();
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        display.width = mode.dmPelsWidth;
        display.height = mode.dmPelsHeight;
    }
    if (previous != nullptr)
        dpi.setThreadContext(previous);
    display.takenMs = GetTickCount64();
    return display;
}

DisplayReading Display(const char* awareness, bool fresh)
{
    AcquireSRWLockShared(&reading);
    const DisplayReading kept = lastReading;
    ReleaseSRWLockShared(&reading);
    if (!fresh && kept.takenMs != 0 && kept.awareness == awareness && GetTickCount64() - kept.takenMs < ReadingKeptMs)
        return kept;
    const DisplayReading display = ReadDisplay(awareness);
    AcquireSRWLockExclusive(&reading);
    lastReading = display;
    ReleaseSRWLockExclusive(&reading);
    return display;
}

}  // namespace

void DescribeDisplay(bool fresh, DisplayWords* words)
{
    InitOnceExecuteOnce(&lookedUp, LookUp, nullptr, nullptr);
    const char* awareness = Awareness();
    const DisplayReading display = Display(awareness, fresh);
    words->dpi = display.dpi;
    words->unawareOnScaledDesktop = words->dpi > 96 && strcmp(awareness, "unaware") == 0;
    snprintf(words->text, sizeof(words->text), "awareness=%s dpi=%u logical=%dx%d physical=%lux%lu", awareness,
             static_cast<unsigned>(words->dpi), display.logicalWidth, display.logicalHeight,
             static_cast<unsigned long>(display.width), static_cast<unsigned long>(display.height));
}
