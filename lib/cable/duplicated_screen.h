#pragma once
// How the Windows watcher reads the primary screen, over the seam of desktop
// duplication (duplication_seam.h) and a source that reads the screen's
// device context by BitBlt: plain code, so that every turn of duplication
// Windows documents is tried natively against a fake of it.
//
// It reads by duplication where it can, each new picture timed by when
// Windows presented it (LastPresentTime on the watchers' clock); a frame in
// which only the pointer moved is no new picture. When the duplication is
// lost (DXGI_ERROR_ACCESS_LOST at a mode change, a desktop switch, a switch
// to or from a full-screen program) or cannot be made for now (E_ACCESSDENIED
// on a secure desktop, DXGI_ERROR_UNSUPPORTED in a mode without the desktop
// window manager, DXGI_ERROR_NOT_CURRENTLY_AVAILABLE, DXGI_ERROR_SESSION_
// DISCONNECTED), it reads by BitBlt meanwhile and makes the duplication again
// every RetryEveryUs, for at most RetryForUs since it was lost; then, and
// whenever duplication cannot work on this desk (E_NOTIMPL, E_INVALIDARG, no
// DXGI, an output that is not 8-bit BGRA or is rotated), BitBlt is the method
// for good. The rows are always as wide as the screen was at the start: a
// mode of another width is cut or filled with black to it.
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cable/duplication_seam.h"
#include "cable/screen_source.h"

enum : int64_t {
    RetryEveryUs = 50000,     // a try to duplicate again every 50 ms,
    RetryForUs = 10000000,    // for 10 s after the duplication was lost or refused
    FirstPictureMs = 1000,    // a new duplication's first picture is waited for this long
};

struct DuplicatedScreen : ScreenSource {
    // How it reads now: "desktop duplication", or "BitBlt from the screen's
    // device context".
    virtual std::string MethodName() const = 0;
    // Why it reads by BitBlt, for the watch's first lines (the call and its
    // result, or the output's format or rotation), and whether it tries
    // duplication again; empty while it reads by duplication.
    virtual std::string WhyBitBlt() const = 0;
    // Told each change of method, a line each for the console: when
    // duplication was lost, came back or was given up.
    std::function<void(const std::string& line)> onNote;
};

// Null, with the reason, when neither way reads the screen. `bitBlt` reads
// the same screen; its reads carry their time when it knows it (a fake's).
std::unique_ptr<DuplicatedScreen> OpenDuplicatedScreen(std::unique_ptr<DuplicationSeam> seam,
                                                       std::unique_ptr<ScreenSource> bitBlt, uint32_t rows,
                                                       std::string* error);

// Rows of `fromWidth` cut or filled with black to `toWidth`.
void FitRows(const std::vector<Rgb>& from, uint32_t fromWidth, uint32_t toWidth, uint32_t rows,
             std::vector<Rgb>* to);
