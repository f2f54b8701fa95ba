#include "signal/surface_signaller.h"

#include <string.h>

#include "signal/fill_code_line.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"

namespace {

struct TargetLayout {
    uint32_t width;
    uint32_t bitsPerPixel;
    size_t bandBytes;  // lineCount whole rows of memory, padding included
};

// Everything is read and checked before the first lock, so that a surface we
// cannot use is left exactly as it was and the host is not held up.
bool ReadTargetLayout(HostSurface* formatSurface, HostSurface* targetSurface, uint32_t lineCount,
                      TargetLayout* layout)
{
    if (formatSurface == nullptr || targetSurface == nullptr)
        return false;
    SurfaceDesc desc = {};
    if (SurfaceGetDesc(targetSurface, &desc) != PlatformOk)
        return false;
    if (SurfaceGetBitCount(formatSurface, &layout->bitsPerPixel) != PlatformOk)
        return false;
    if (desc.pitch <= 0 || desc.height < lineCount)
        return false;
    // The same limit on every build, so the tests see what the 32-bit DLL sees.
    const uint64_t bandBytes = uint64_t{lineCount} * static_cast<uint32_t>(desc.pitch);
    if (bandBytes > UINT32_MAX)
        return false;
    layout->width = desc.width;
    layout->bandBytes = static_cast<size_t>(bandBytes);
    return true;
}

void FreeSaved(void* saved)
{
    if (saved != nullptr)
        PlatformFree(saved);
}

// Copies the band aside under a lock of its own. A failed allocation is not a
// failure here: the code is still shown, only it cannot be taken away.
bool SaveBand(HostSurface* target, size_t bandBytes, void** saved)
{
    uint8_t* address = nullptr;
    if (SurfaceLock(target, &address) != PlatformOk)
        return false;
    *saved = PlatformAllocZeroed(bandBytes);
    if (*saved != nullptr)
        memcpy(*saved, address, bandBytes);
    if (SurfaceUnlock(target, address) != PlatformOk) {
        FreeSaved(*saved);
        *saved = nullptr;
        return false;
    }
    return true;
}

// Before the rows go back the whole band shows the code's first colour.
int32_t FillBandInFirstColour(HostSurface* target, const uint32_t* code, uint32_t lineCount,
                              const TargetLayout& layout)
{
    DcHandle dc = nullptr;
    if (SurfaceGetDC(target, &dc) != PlatformOk)
        return ErrTargetUnavailable;
    const CodeRect band = {0, 0, static_cast<int32_t>(layout.width), static_cast<int32_t>(lineCount)};
    const int32_t result = FillCodeLine(dc, band, PaletteColor(code[0]), layout.bitsPerPixel);
    SurfaceReleaseDC(target, dc);
    return result;
}

// The surface's memory may have moved since the save: write where this lock says.
bool RestoreBand(HostSurface* target, const void* saved, size_t bandBytes)
{
    uint8_t* address = nullptr;
    if (SurfaceLock(target, &address) != PlatformOk)
        return false;
    memcpy(address, saved, bandBytes);
    SurfaceUnlock(target, address);
    return true;
}

// The host must learn that its rows still hold the code or the fill; only
// the 4-bit refusal, which painted nothing, says more than that.
int32_t ResultWithoutRestore(int32_t result)
{
    return result == ResultOk ? ErrTargetUnavailable : result;
}

}  // namespace

int32_t SignalOnSurface(HostSurface* formatSurface, HostSurface* targetSurface, const uint32_t* code,
                        uint32_t lineCount, uint32_t holdMs)
{
    TargetLayout layout = {};
    if (!ReadTargetLayout(formatSurface, targetSurface, lineCount, &layout))
        return ErrTargetUnavailable;

    void* saved = nullptr;
    if (!SaveBand(targetSurface, layout.bandBytes, &saved))
        return ErrTargetUnavailable;

    DcHandle dc = nullptr;
    if (SurfaceGetDC(targetSurface, &dc) != PlatformOk) {
        FreeSaved(saved);
        return ErrTargetUnavailable;
    }
    int32_t result = PaintCodeLines(dc, code, lineCount, layout.width, layout.bitsPerPixel);
    SurfaceReleaseDC(targetSurface, dc);

    // Neither a lock nor a device context is held while the code is up.
    PlatformHold(holdMs);

    if (saved == nullptr)
        return ResultWithoutRestore(result);
    result = FillBandInFirstColour(targetSurface, code, lineCount, layout);
    if (!RestoreBand(targetSurface, saved, layout.bandBytes))
        result = ResultWithoutRestore(result);
    PlatformFree(saved);
    return result;
}
