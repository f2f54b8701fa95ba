#pragma once
// The Windows back end of the screen source (screen_source.h): the top rows
// of the primary screen as the display output carries them, copied out from
// a process of its own, through desktop duplication where Windows has it,
// else from the screen's device context with BitBlt (duplicated_screen.h says
// when which). It only reads; nothing on the screen changes. The display's
// name is not used.
#include "cable/duplicated_screen.h"

// Null, with the reason, when the screen cannot be read.
std::unique_ptr<DuplicatedScreen> OpenDesktopScreen(uint32_t rows, std::string* error);
