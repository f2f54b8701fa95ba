/*
 * Reads the top BandRows rows of the target surface, either as raw bytes under a lock or as
 * colours through a blit to bandCopy. The raw bytes can be compared before and after a call and
 * turned into colours later.
 */
#include "band_reads.h"

#include "surface_format.h"

bool ReadBandBytes(const HostDisplay& display, std::vector<uint8_t>* bytes)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (display.target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return false;
    const uint8_t* start = static_cast<const uint8_t*>(desc.lpSurface);
    // Whole rows by the stored pitch, which BandColours relies on to find them again.
    bytes->assign(start, start + size_t(BandRows) * display.pitch);
    display.target->Unlock(desc.lpSurface);
    return true;
}

std::vector<Rgb> BandColours(const HostDisplay& display, const std::vector<uint8_t>& bytes)
{
    // A short buffer, such as the empty one left by a failed read, gives no colours instead of a
    // read past its end.
    if (bytes.size() < size_t(BandRows) * display.pitch)
        return {};
    return RowsToColours(display.format, bytes.data(), display.pitch, display.width, BandRows);
}

bool CopyTargetBand(const HostDisplay& display, std::vector<Rgb>* pixels)
{
    RECT band = {0, 0, int(display.width), int(BandRows)};
    // Does not wait: a busy target returns false, and the sampling loop tries again.
    if (display.bandCopy->BltFast(0, 0, display.target, &band, DDBLTFAST_NOCOLORKEY) != DD_OK)
        return false;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (display.bandCopy->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return false;
    *pixels = RowsToColours(display.format, static_cast<const uint8_t*>(desc.lpSurface), desc.lPitch, display.width,
                            BandRows);
    display.bandCopy->Unlock(desc.lpSurface);
    return true;
}
