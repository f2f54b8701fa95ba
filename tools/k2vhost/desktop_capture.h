#pragma once
// The top rows of the primary screen as the display output carries them,
// copied out from a process of its own: through desktop duplication where
// Windows has it, else from the screen's device context with BitBlt. It only
// reads; nothing on the screen changes.
#include <windows.h>

#include <stdint.h>

#include <vector>

#include "code_decoder.h"

struct DesktopDuplication;

enum CaptureMethod { CaptureByDuplication, CaptureByBitBlt };

struct DesktopCapture {
    CaptureMethod method = CaptureByBitBlt;
    DesktopDuplication* duplication = nullptr;
    uint32_t width = 0, rows = 0;
    HDC screen = nullptr;  // BitBlt: the screen's device context, and a DIB section to copy into
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
    std::vector<Rgb> pixels;  // the last capture, `rows` rows of `width`
    std::vector<Rgb> scratch; // the capture before it, overwritten by the next read
};

// False when neither way can read the screen.
bool OpenDesktopCapture(DesktopCapture* capture, uint32_t rows);
void CloseDesktopCapture(DesktopCapture* capture);

enum CaptureResult { CaptureChanged, CaptureUnchanged, CaptureFailed };

// Reads the rows once more into `pixels`; CaptureUnchanged when they are the
// same as last time.
CaptureResult CaptureRows(DesktopCapture* capture);

const char* CaptureMethodName(CaptureMethod method);
