/*
 * Makes a bitmap whose pixels the program can read straight from memory, and splits such pixels
 * into their colour bytes.
 */
#include "cable/win32/top_down_dib.h"

HBITMAP CreateTopDownDib(HDC dc, uint32_t width, uint32_t height, uint32_t** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = -LONG(height);  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* memory = nullptr;
    // On failure `memory` stays null, and so does the caller's `bits`, which
    // BitBltCapture::Usable() tests.
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    *bits = static_cast<uint32_t*>(memory);
    return bitmap;
}

void DibToRgb(const uint32_t* bits, size_t count, std::vector<Rgb>* pixels)
{
    // 0x00123456 gives the bytes 0x12, 0x34, 0x56.
    pixels->resize(count);
    for (size_t i = 0; i < count; ++i)
        (*pixels)[i] = {uint8_t(bits[i] >> 16), uint8_t(bits[i] >> 8), uint8_t(bits[i])};
}
