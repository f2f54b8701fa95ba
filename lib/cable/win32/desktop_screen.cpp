#include "cable/win32/desktop_screen.h"

#include "cable/win32/bitblt_screen.h"
#include "cable/win32/dxgi_duplication.h"
#include "support/win32/dpi_awareness.h"

std::unique_ptr<DuplicatedScreen> OpenDesktopScreen(uint32_t rows, std::string* error)
{
    // A program that is not DPI aware gets a scaled copy of a scaled screen,
    // in which one-pixel rows blur into each other.
    DeclareDpiAware();
    return OpenDuplicatedScreen(MakeDxgiDuplication(), OpenBitBltScreen(rows), rows, error);
}

std::unique_ptr<ScreenSource> OpenScreenSource(const std::string&, uint32_t rows, std::string* error)
{
    return OpenDesktopScreen(rows, error);
}
