/*
 * Runs a helper process that two named events keep in step with this one: the helper signals that
 * it is ready, and this side later signals it to go. StartModeChanger, TellModeChangerToGo and
 * FinishModeChanger are called in that order on one ModeChanger, which holds the handles in
 * between. Both waits are bounded and go on dispatching the thread's messages.
 */
#include "mode_changer_process.h"

#include <string.h>

#include <string>

#include "host_window.h"

namespace {

enum : DWORD { ChangerBoundMs = 20000 };

// The index of the first handle signalled, or -1 if none was within the bound.
int WaitHandlingMessages(DWORD count, const HANDLE* handles)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = MsgWaitForMultipleObjects(count, handles, FALSE, 5, QS_ALLINPUT);
        // The value just past the handles means input arrived: with two handles, 0 and 1 are
        // returned, while 2 or a timeout goes on to the messages.
        if (waited < WAIT_OBJECT_0 + count)
            return int(waited - WAIT_OBJECT_0);
        if (GetTickCount() - start > ChangerBoundMs)
            return -1;
        HandleMessages();
    }
}

}  // namespace

bool StartModeChanger(const char* how, ModeChanger* changer)
{
    // The process id keeps the event names of two programs running at once apart.
    const std::string suffix = std::to_string(GetCurrentProcessId());
    const std::string readyName = "K2VModeChangerReady" + suffix, goName = "K2VModeChangerGo" + suffix;
    // Both events are manual-reset, so a signal given before the other side waits is not lost.
    changer->ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    changer->go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, MAX_PATH);
    *strrchr(folder, '\\') = '\0';
    std::string command =
        std::string("\"") + folder + "\\k2v_mode_changer.exe\" " + how + " " + readyName + " " + goName;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &changer->process))
        return false;
    // Watching the process as well ends the wait at once if the helper exits early: that gives
    // index 1, and so false. The handles stay open until FinishModeChanger closes them.
    const HANDLE readyOrGone[] = {changer->ready, changer->process.hProcess};
    return WaitHandlingMessages(2, readyOrGone) == 0;
}

void TellModeChangerToGo(const ModeChanger& changer)
{
    SetEvent(changer.go);
}

long FinishModeChanger(ModeChanger* changer)
{
    DWORD exitCode = DWORD(-1);
    if (changer->process.hProcess != nullptr) {
        if (WaitHandlingMessages(1, &changer->process.hProcess) == 0)
            GetExitCodeProcess(changer->process.hProcess, &exitCode);
        else
            TerminateProcess(changer->process.hProcess, 3);
        CloseHandle(changer->process.hProcess);
        CloseHandle(changer->process.hThread);
    }
    for (HANDLE event : {changer->ready, changer->go})
        if (event != nullptr)
            CloseHandle(event);
    *changer = ModeChanger();
    return long(exitCode);
}

void PutDisplayModeBack()
{
    ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr);
}
