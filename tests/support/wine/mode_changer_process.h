#pragma once
// k2v_mode_changer (mode_changer/), started from the calling program's own
// folder, ready to change the display mode once it is told to go. The waits
// handle the calling thread's messages: its windows keep answering, as a
// host's do.
#include <windows.h>

struct ModeChanger {
    PROCESS_INFORMATION process = {};
    HANDLE ready = nullptr, go = nullptr;
};

// how: "settings" or "directdraw". False if it did not get ready.
bool StartModeChanger(const char* how, ModeChanger* changer);
// It changes the mode 300 ms after this: told once the host's call has
// begun, 300 ms into the call.
void TellModeChangerToGo(const ModeChanger& changer);
// Its exit code once it has ended (0: it changed the mode and put it back),
// or -1 if it had not ended within its bound; its handles are closed.
long FinishModeChanger(ModeChanger* changer);

// The last resort on every path: the display's own mode, from the registry.
void PutDisplayModeBack();
