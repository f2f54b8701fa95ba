// A second program that changes the display mode under a running host, for
// the surface loss test. It gets ready, signals READY, waits for GO, and
// then, after a fixed delay, changes the mode one of two ways:
//
//   settings    ChangeDisplaySettingsEx to the mode, as a program switching
//               the desktop's resolution or depth does;
//   directdraw  exclusive full screen on a window of its own and
//               SetDisplayMode, as a second full-screen DirectDraw program does.
//
// The mode is the first one the display offers that differs from the current
// one in size or depth, or the current one itself where the display offers no
// other (Wine 8 on an 800x600x24 Xvfb offers 800x600x32 alone). It keeps the
// mode for a while, puts the display's own mode back on every path, says on
// standard error what it did and exits with 0 when the change and the putting
// back both succeeded.
//
//   k2v_mode_changer settings|directdraw READY_EVENT GO_EVENT
#include <windows.h>
#include <ddraw.h>

#include <stdio.h>
#include <string.h>

#include "support/command_line.h"
#include "support/win32/scoped_objects.h"
#include "host_window.h"

namespace {

enum : DWORD { GoWithinMs = 10000, ChangeAfterMs = 300, KeepMs = 300 };

DEVMODEA CurrentMode()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

bool SameMode(const DEVMODEA& a, const DEVMODEA& b)
{
    return a.dmPelsWidth == b.dmPelsWidth && a.dmPelsHeight == b.dmPelsHeight && a.dmBitsPerPel == b.dmBitsPerPel;
}

DEVMODEA OtherMode(const DEVMODEA& current)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i)
        if (!SameMode(mode, current))
            return mode;
    return current;
}

LRESULT CALLBACK ChangerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Hidden until the change: a window shown takes the host's activation.
HWND CreateFullScreenWindow()
{
    return CreateFullScreenWindow("K2VModeChanger", "mode changer", ChangerWndProc);
}

bool ChangeBySettings(const DEVMODEA& current, DEVMODEA mode)
{
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    const LONG changed = ChangeDisplaySettingsExA(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr);
    HandleMessagesFor(KeepMs);
    const LONG back = ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr);
    fprintf(stderr, "k2v_mode_changer: ChangeDisplaySettingsEx from %lux%lux%lu to %lux%lux%lu: %ld; back: %ld\n",
            current.dmPelsWidth, current.dmPelsHeight, current.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight,
            mode.dmBitsPerPel, changed, back);
    return changed == DISP_CHANGE_SUCCESSFUL && back == DISP_CHANGE_SUCCESSFUL;
}

// Released on every way out of main: the DirectDraw object before the
// window it was bound to.
struct ExclusiveProgram {
    ScopedCom<IDirectDraw> directDraw;
    HWND window = nullptr;

    ExclusiveProgram() = default;
    ~ExclusiveProgram()
    {
        directDraw.Reset();
        if (window != nullptr)
            DestroyWindow(window);
    }
    ExclusiveProgram(const ExclusiveProgram&) = delete;
    ExclusiveProgram& operator=(const ExclusiveProgram&) = delete;
};

// Made before GO, so that the change itself comes at its time.
bool PrepareExclusive(ExclusiveProgram* program)
{
    if (DirectDrawCreate(nullptr, program->directDraw.Out(), nullptr) != DD_OK)
        return false;
    program->window = CreateFullScreenWindow();
    return program->window != nullptr;
}

bool ChangeByDirectDraw(ExclusiveProgram* program, const DEVMODEA& current, const DEVMODEA& mode)
{
    IDirectDraw* directDraw = program->directDraw.Get();
    ShowWindow(program->window, SW_SHOW);
    const HRESULT exclusive =
        directDraw->SetCooperativeLevel(program->window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    const HRESULT changed = directDraw->SetDisplayMode(mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel);
    HandleMessagesFor(KeepMs);
    const HRESULT back = directDraw->RestoreDisplayMode();
    directDraw->SetCooperativeLevel(program->window, DDSCL_NORMAL);
    fprintf(stderr,
            "k2v_mode_changer: exclusive mode 0x%08lx, SetDisplayMode from %lux%lux%lu to %lux%lux%lu: 0x%08lx; "
            "RestoreDisplayMode: 0x%08lx\n",
            static_cast<unsigned long>(exclusive), current.dmPelsWidth, current.dmPelsHeight, current.dmBitsPerPel,
            mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, static_cast<unsigned long>(changed),
            static_cast<unsigned long>(back));
    return exclusive == DD_OK && changed == DD_OK && back == DD_OK;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app("", "k2v_mode_changer");
    PrepareTable(app, "usage: k2v_mode_changer settings|directdraw READY_EVENT GO_EVENT\n",
                 "Changes the display's mode once GO_EVENT is set, as another program would.\n");
    std::string how, readyEvent, goEvent;
    app.add_option("HOW", how, "by the display settings or by DirectDraw's exclusive mode")
        ->required()
        ->check(OneOf({"settings", "directdraw"}));
    app.add_option("READY_EVENT", readyEvent, "set once it is ready")->required();
    app.add_option("GO_EVENT", goEvent, "it changes the mode once this is set")->required();
    int status = 0;
    if (!ReadCommandLine(app, argc, argv, &status))
        return status;
    const bool bySettings = how == "settings", byDirectDraw = how == "directdraw";
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyEvent.c_str());
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, goEvent.c_str());
    ExclusiveProgram program;
    if (ready == nullptr || go == nullptr || (byDirectDraw && !PrepareExclusive(&program))) {
        fprintf(stderr, "k2v_mode_changer: cannot get ready\n");
        return 2;
    }
    const DEVMODEA current = CurrentMode();
    const DEVMODEA mode = OtherMode(current);
    SetEvent(ready);
    if (WaitForSingleObject(go, GoWithinMs) != WAIT_OBJECT_0) {
        fprintf(stderr, "k2v_mode_changer: no GO within %lu ms\n", static_cast<unsigned long>(GoWithinMs));
        return 2;
    }
    Sleep(ChangeAfterMs);
    const bool changed = bySettings ? ChangeBySettings(current, mode) : ChangeByDirectDraw(&program, current, mode);
    return changed ? 0 : 1;
}
