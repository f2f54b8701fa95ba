// The thread's DPI context. SetThreadDpiAwarenessContext came with Windows
// 10 (1607); Windows 7 and 8.1 have no context per thread, and there the
// thread runs as the process does. It is looked up at run time so that the
// library still loads where it is missing.
#include <windows.h>

#include "platform/platform.h"

namespace {

typedef decltype(&SetThreadDpiAwarenessContext) SetThreadContextProc;

// Stands in where the system has no context per thread: it refuses every
// context, so nothing is entered.
DPI_AWARENESS_CONTEXT WINAPI KeepTheProcessContext(DPI_AWARENESS_CONTEXT)
{
    return nullptr;
}

// Decided on the first signal, not at load. Two threads racing here both
// store the same answer.
SetThreadContextProc SetThreadContext = nullptr;

SetThreadContextProc DecideSetThreadContext()
{
    if (SetThreadContext == nullptr) {
        HMODULE user32 = GetModuleHandleA("user32.dll");
        FARPROC found = user32 != nullptr ? GetProcAddress(user32, "SetThreadDpiAwarenessContext") : nullptr;
        SetThreadContext = found != nullptr ? reinterpret_cast<SetThreadContextProc>(reinterpret_cast<void*>(found))
                                            : KeepTheProcessContext;
    }
    return SetThreadContext;
}

}  // namespace

DpiContext PlatformEnterPerMonitorDpiContext()
{
    // Newest first: Windows 10 before 1703 refuses v2, which came with it,
    // and so does Wine 8.
    const DPI_AWARENESS_CONTEXT aware[] = {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2,
                                           DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE,
                                           DPI_AWARENESS_CONTEXT_SYSTEM_AWARE};
    const SetThreadContextProc setThreadContext = DecideSetThreadContext();
    for (DPI_AWARENESS_CONTEXT context : aware) {
        DPI_AWARENESS_CONTEXT previous = setThreadContext(context);
        if (previous != nullptr)
            return reinterpret_cast<DpiContext>(previous);
    }
    return nullptr;
}

void PlatformRestoreDpiContext(DpiContext previous)
{
    if (previous != nullptr)
        DecideSetThreadContext()(reinterpret_cast<DPI_AWARENESS_CONTEXT>(previous));
}
