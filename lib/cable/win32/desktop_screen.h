#pragma once
// The Windows back end of the screen source (screen_source.h): the top rows
// of the primary screen as the display output carries them, copied out from
// a process of its own, through desktop duplication where Windows has it,
// else from the screen's device context with BitBlt. It only reads; nothing
// on the screen changes. The display's name is not used.
#include "cable/screen_source.h"

struct DesktopScreen : ScreenSource {
    // How it reads now, for the watch's first line: "desktop duplication",
    // or "BitBlt from the screen's device context". A lost duplication that
    // cannot be opened again goes on by BitBlt, and says so on the console.
    virtual const char* MethodName() const = 0;
};

// Null, with the reason, when the screen cannot be read.
std::unique_ptr<DesktopScreen> OpenDesktopScreen(uint32_t rows, std::string* error);
