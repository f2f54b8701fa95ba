#pragma once
// The primary screen's top rows copied from the screen's device context by
// BitBlt: the Windows watcher's way where desktop duplication is not, or not
// yet again (duplicated_screen.h). At a change of the screen's width it
// reads at the new width. Its reads are timed by the sampling loop.
#include <memory>

#include "cable/screen_source.h"

std::unique_ptr<ScreenSource> OpenBitBltScreen(uint32_t rows);
