#pragma once
// Desktop duplication of the primary output (DXGI 1.2, Windows 8 and later).
// d3d11.dll and dxgi.dll are resolved at run time, so that k2vhost still
// starts where they or the interface are missing; then the caller reads the
// screen's device context instead.
#include <stdint.h>

#include <vector>

#include "cable/code_decoder.h"

struct DesktopDuplication;

// Null where duplication is not available, or no first picture came within
// a second; else `pixels` holds the rows of the first picture.
DesktopDuplication* OpenDesktopDuplication(uint32_t rows, uint32_t* width, std::vector<Rgb>* pixels);
void CloseDesktopDuplication(DesktopDuplication* duplication);

enum DuplicationResult { DuplicatedFrame, DuplicatedNoNewFrame, DuplicationReadFailed, DuplicationLost };

// Waits at most `waitMs` for the next frame and copies the rows out of it.
// DuplicatedNoNewFrame: nothing was presented in that time, the screen is as
// before. DuplicationReadFailed: a frame came but its rows could not be read;
// `pixels` is left unspecified. DuplicationLost: the duplication must be
// opened again (a mode change, a full-screen program, the secure desktop).
DuplicationResult ReadDuplicatedRows(DesktopDuplication* duplication, uint32_t waitMs, std::vector<Rgb>* pixels);
