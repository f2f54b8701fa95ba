#pragma once
// The real door of desktop duplication (duplication_seam.h): DXGI 1.2 and
// Direct3D 11 on the primary output, Windows 8 and later. d3d11.dll and
// dxgi.dll are resolved at run time, so that k2vhost still starts where they
// or the interface are missing; then Duplicate says which step failed.
#include <memory>

#include "cable/duplication_seam.h"

std::unique_ptr<DuplicationSeam> MakeDxgiDuplication();
