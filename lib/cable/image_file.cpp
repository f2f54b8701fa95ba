#include "cable/image_file.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_STDIO
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "support/text_file.h"

static_assert(sizeof(Rgb) == 3, "Rgb rows are packed as the image library packs them");

namespace {

// More than an 8K screen (7680 x 4320) has; a screenshot of anything larger
// is an edited or broken file, and its rows would take more memory than a
// 32-bit k2vhost has in one piece.
const uint64_t MostPixels = uint64_t(1) << 25;
// The most that deflate expands its input by: a PNG whose image data is
// shorter than its pixels by more is cut short or edited.
const uint64_t MostDeflateRatio = 1032;

const char PngSignature[] = "\x89PNG\r\n\x1a\n";

bool Refuse(const std::string& problem, std::string* error)
{
    *error = problem;
    return false;
}

uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

uint32_t LittleEndian(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

// A chunk's type as it can be printed: its letters, other bytes in hex.
std::string ChunkType(const std::string& bytes, size_t at)
{
    std::string type;
    for (size_t i = at + 4; i < at + 8; ++i) {
        const uint8_t c = uint8_t(bytes[i]);
        char hex[8];
        snprintf(hex, sizeof(hex), "\\x%02X", c);
        type += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? std::string(1, char(c)) : hex;
    }
    return type;
}

std::string At(size_t offset)
{
    return "byte " + std::to_string(offset);
}

// The samples a pixel of a PNG colour type has; 0 for a type that is none.
uint64_t PngChannels(uint8_t colourType)
{
    switch (colourType) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
    default: return 0;
    }
}

bool CheckPngSize(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint64_t imageDataBytes,
                  std::string* error)
{
    const uint64_t pixels = uint64_t(width) * height;
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (pixels == 0)
        return Refuse("PNG: the IHDR chunk at byte 8 gives " + size + " pixels, none", error);
    if (pixels > MostPixels)
        return Refuse("PNG: the IHDR chunk at byte 8 gives " + size + " pixels, more than the " +
                          std::to_string(MostPixels) + " this reads",
                      error);
    const uint64_t leastBytes = pixels * PngChannels(colourType) * depth / 8;
    if (imageDataBytes * MostDeflateRatio < leastBytes)
        return Refuse("PNG: its IDAT chunks hold " + std::to_string(imageDataBytes) + " bytes, too few for the " +
                          size + " pixels of its IHDR chunk at byte 8 (deflate packs at most " +
                          std::to_string(MostDeflateRatio) + " bytes in one)",
                      error);
    return true;
}

// Each chunk whole inside the file, the IHDR first, up to the IEND, no
// critical chunk the image library does not know, and image data enough for
// the pixels the header gives: before the library reads the file, which
// takes the memory the header asks for and says little of where it fails.
bool CheckPng(const std::string& bytes, std::string* error)
{
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, colourType = 0;
    uint64_t imageDataBytes = 0;
    for (size_t at = 8;;) {
        if (bytes.size() - at < 12)
            return Refuse("PNG: the file ends at " + At(bytes.size()) + ", before its IEND chunk", error);
        const uint32_t length = BigEndian32(bytes, at);
        const std::string type = ChunkType(bytes, at);
        if (length > bytes.size() - at - 12)
            return Refuse("PNG: the " + type + " chunk at " + At(at) + " holds " + std::to_string(length) +
                              " bytes, past the end of the file at " + At(bytes.size()),
                          error);
        if (at == 8 && type != "IHDR")
            return Refuse("PNG: the first chunk, at byte 8, is " + type + ", not IHDR", error);
        if (type == "IHDR" && at == 8) {
            if (length != 13)
                return Refuse("PNG: the IHDR chunk at byte 8 holds " + std::to_string(length) + " bytes, not 13",
                              error);
            width = BigEndian32(bytes, at + 8);
            height = BigEndian32(bytes, at + 12);
            depth = uint8_t(bytes[at + 16]);
            colourType = uint8_t(bytes[at + 17]);
        } else if (type == "IDAT") {
            imageDataBytes += length;
        } else if (type == "IEND") {
            return CheckPngSize(width, height, depth, colourType, imageDataBytes, error);
        } else if ((uint8_t(bytes[at + 4]) & 0x20) == 0 && type != "PLTE") {  // critical: no ancillary bit
            return Refuse("PNG: the chunk at " + At(at) + " is of the critical type " + type + ", which this " +
                              "reader does not know",
                          error);
        }
        at += 12 + size_t(length);
    }
}

// The file's and the bitmap's headers whole, and the rows the header gives
// inside the file: the image library reads a file cut short as if its
// missing rows were black, and takes the memory its header asks for.
bool CheckBmp(const std::string& bytes, std::string* error)
{
    if (bytes.size() < 18)
        return Refuse("BMP: the file ends at " + At(bytes.size()) + ", inside its file header", error);
    const uint32_t pixelsAt = LittleEndian(bytes, 10, 4), headerBytes = LittleEndian(bytes, 14, 4);
    const bool old = headerBytes == 12;  // the oldest header, of 16-bit sizes
    if (headerBytes < 12 || bytes.size() - 14 < headerBytes || (!old && headerBytes < 40))
        return Refuse("BMP: its bitmap header at byte 14, of " + std::to_string(headerBytes) +
                          " bytes, is none this reads or runs past the end of the file at " + At(bytes.size()),
                      error);
    const int64_t width = old ? int64_t(LittleEndian(bytes, 18, 2)) : int64_t(int32_t(LittleEndian(bytes, 18, 4)));
    const int64_t height = old ? int64_t(LittleEndian(bytes, 20, 2)) : int64_t(int32_t(LittleEndian(bytes, 22, 4)));
    const uint32_t bits = LittleEndian(bytes, old ? 24 : 28, 2);
    const uint32_t compression = old ? 0 : LittleEndian(bytes, 30, 4);
    const uint64_t columns = uint64_t(width < 0 ? -width : width), rows = uint64_t(height < 0 ? -height : height);
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
    // The image library gives a bitmap of no rows or columns as if it were one.
    if (columns * rows == 0)
        return Refuse("BMP: its header at byte 14 gives " + size + " pixels, none", error);
    if (columns * rows > MostPixels)
        return Refuse("BMP: its header at byte 14 gives " + size + " pixels, more than the " +
                          std::to_string(MostPixels) + " this reads",
                      error);
    const bool uncompressed = compression == 0 || compression == 3;  // plain rows, or rows of bit fields
    const uint64_t rowBytes = (columns * bits + 31) / 32 * 4;
    if (uncompressed && uint64_t(pixelsAt) + rowBytes * rows > bytes.size())
        return Refuse("BMP: its " + size + " pixels of " + std::to_string(bits) + " bits from " + At(pixelsAt) +
                          " end at " + At(pixelsAt + rowBytes * rows) + ", past the end of the file at " +
                          At(bytes.size()),
                      error);
    return true;
}

// Which format the bytes are by their first ones, with its checks.
bool CheckImage(const std::string& bytes, const char** format, std::string* error)
{
    if (bytes.compare(0, 8, PngSignature, 8) == 0) {
        *format = "PNG";
        return CheckPng(bytes, error);
    }
    if (bytes.compare(0, 2, "BM") == 0) {
        *format = "BMP";
        return CheckBmp(bytes, error);
    }
    return Refuse("neither a PNG nor a BMP: its first bytes are no PNG signature and no 'BM'", error);
}

}  // namespace

bool ReadRgbImage(const std::string& bytes, RgbImage* image, std::string* error)
{
    const char* format = "";
    if (!CheckImage(bytes, &format, error))
        return false;
    if (bytes.size() > size_t(INT_MAX))
        return Refuse(std::string(format) + ": larger than the image library reads", error);
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                                            &width, &height, &channels, 3);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        return Refuse(std::string(format) + ": " + (reason != nullptr && *reason ? reason : "cannot be decoded"),
                      error);
    }
    image->width = static_cast<uint32_t>(width);
    image->height = static_cast<uint32_t>(height);
    image->pixels.resize(size_t(width) * size_t(height));
    memcpy(image->pixels.data(), pixels, image->pixels.size() * sizeof(Rgb));
    stbi_image_free(pixels);
    return true;
}

bool LoadRgbImage(const std::string& path, RgbImage* image, std::string* error)
{
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) {
        *error = path + ": cannot be read";
        return false;
    }
    if (!ReadRgbImage(bytes, image, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool SavePng(const std::string& path, const RgbImage& image)
{
    return stbi_write_png(path.c_str(), int(image.width), int(image.height), 3, image.pixels.data(),
                          int(image.width * sizeof(Rgb))) != 0;
}
