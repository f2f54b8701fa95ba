#include "mode_change_run.h"

#include <stdio.h>

#include "support/clock.h"
#include "host_pauses.h"
#include "host_window.h"
#include "mode_changer_process.h"
#include "plugin_call.h"

namespace {

enum : uint32_t { CallBoundMs = 10000 };

struct DrawingCall {
    const PluginLibrary* plugin;
    const char* name;
    IDirectDrawSurface* primary;
    int32_t result;
    volatile LONG begun;  // the drawing thread is about to call
};

DWORD WINAPI MakeCall(void* context)
{
    DrawingCall* call = static_cast<DrawingCall*>(context);
    InterlockedExchange(&call->begun, 1);
    call->result = CallPlugin(*call->plugin, call->name, call->primary, call->primary);
    return 0;
}

// The call on a drawing thread while this thread handles the window's
// messages. A call that has not returned within its bound may still be using
// the surfaces: the display's mode goes back and the host ends there. With a
// mode changer, it is told to go once the drawing thread is in the call, so
// that its change comes 300 ms into the call however late a loaded machine
// starts the thread.
int32_t CallOnDrawingThread(const PluginLibrary& plugin, const char* name, IDirectDrawSurface* primary,
                            const ModeChanger* goOnceBegun = nullptr)
{
    DrawingCall call = {&plugin, name, primary, -1, 0};
    HANDLE thread = CreateThread(nullptr, 0, MakeCall, &call, 0, nullptr);
    if (thread == nullptr)
        return -1;
    const DWORD start = GetTickCount();
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 5, QS_ALLINPUT) != WAIT_OBJECT_0) {
        if (goOnceBegun != nullptr && InterlockedCompareExchange(&call.begun, 0, 0) != 0) {
            TellModeChangerToGo(*goOnceBegun);
            goOnceBegun = nullptr;
        }
        if (GetTickCount() - start > CallBoundMs) {
            fprintf(stderr, "k2v_screen_host: the call has not returned within %u ms\n", unsigned(CallBoundMs));
            PutDisplayModeBack();
            TerminateProcess(GetCurrentProcess(), 3);
        }
        HandleMessages();
    }
    CloseHandle(thread);
    return call.result;
}

}  // namespace

int RunWithModeChange(const PluginLibrary& plugin, Display* display, const char* name)
{
    ModeChanger changer;
    if (!StartModeChanger("settings", &changer)) {
        fprintf(stderr, "k2v_screen_host: k2v_mode_changer did not get ready\n");
        FinishModeChanger(&changer);
        return 2;
    }
    printf("call_start %lld\n", UnixMicrosecondsNow());
    const int32_t result = CallOnDrawingThread(plugin, name, display->primary, &changer);
    printf("call_end %lld result %ld\n", UnixMicrosecondsNow(), static_cast<long>(result));
    const bool lost = display->primary->IsLost() == DDERR_SURFACELOST;
    HandleMessagesFor(AfterCallMs);
    const long changed = FinishModeChanger(&changer);
    const bool restored = RestoreSurfaces(display);
    ShowPicture(display);
    HandleMessagesFor(SettleMs);

    printf("next_call_start %lld\n", UnixMicrosecondsNow());
    const int32_t next = CallOnDrawingThread(plugin, name, display->primary);
    printf("next_call_end %lld result %ld\n", UnixMicrosecondsNow(), static_cast<long>(next));
    printf("lost %s, mode changer %ld, restored %s\n", lost ? "yes" : "no", changed, restored ? "yes" : "no");
    fflush(stdout);
    HandleMessagesFor(AfterCallMs);
    return lost && changed == 0 && restored ? 0 : 2;
}
