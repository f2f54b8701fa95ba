#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cable/image_file.h"
#include "support/text_file.h"

namespace {

std::string Fixture(const char* name)
{
    std::string bytes;
    // A failed read is recorded without ending the test, as a fatal assertion needs a function
    // that returns void.
    EXPECT_TRUE(ReadWholeFile(std::string(K2V_FIXTURES "/") + name, &bytes)) << name;
    return bytes;
}

void PutBigEndian32(std::string* bytes, size_t at, uint32_t value)
{
    // Shifts of 24, 16, 8 and 0 put the highest byte first, as PNG has it: 20000, or 0x4E20,
    // becomes 00 00 4E 20.
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + size_t(i)] = char(value >> (24 - 8 * i));
}

void PutLittleEndian32(std::string* bytes, size_t at, uint32_t value)
{
    // BMP has the lowest byte first: 20000 becomes 20 4E 00 00.
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + size_t(i)] = char(value >> (8 * i));
}

// start.png: its signature, the IHDR chunk at byte 8, one IDAT chunk of 1900
// bytes at byte 33 and the IEND chunk at byte 1945.
const size_t StartPngIend = 1945;

std::string WithSize(std::string png, uint32_t width, uint32_t height)
{
    // The width follows the signature and the chunk's length and type, 8 + 4 + 4 = 16. The chunk's
    // checksum stays that of the old size, yet the cases expect the size to be named.
    PutBigEndian32(&png, 16, width);
    PutBigEndian32(&png, 20, height);
    return png;
}

std::string WithChunkBeforeIend(const std::string& png, const std::string& type)
{
    // Four zero bytes are a length of 0, so the type is followed directly by the checksum's place,
    // filled here with four fixed bytes.
    return png.substr(0, StartPngIend) + std::string(4, '\0') + type + "\x01\x02\x03\x04" + png.substr(StartPngIend);
}

// start_16bit.bmp: 48 x 24 pixels of 16 bits from byte 66, to byte 2370.
std::string BmpWithSize(std::string bmp, uint32_t width, uint32_t height)
{
    PutLittleEndian32(&bmp, 18, width);
    // A negative height, which BMP uses for rows stored from the top down, arrives here as its
    // 32-bit pattern; the message for -20000 gives 20000.
    PutLittleEndian32(&bmp, 22, height);
    return bmp;
}

// A BMP of 24-bit pixels, the oldest header's (12 bytes, 16-bit sizes) or
// the common one's (40 bytes), `height` below zero for rows top down; each
// row's pixels from `rows`, the bottom row first when bottom up, every row
// padded to four bytes.
std::string Bmp24(bool oldHeader, int32_t width, int32_t height, const std::vector<std::vector<Rgb>>& rows,
                  uint32_t compression = 0)
{
    const uint32_t headerBytes = oldHeader ? 12 : 40, pixelsAt = 14 + headerBytes;
    std::string bmp = "BM" + std::string(12 + headerBytes, '\0');
    PutLittleEndian32(&bmp, 10, pixelsAt);
    PutLittleEndian32(&bmp, 14, headerBytes);
    if (oldHeader) {
        bmp[18] = char(width), bmp[19] = char(width >> 8), bmp[20] = char(height), bmp[21] = char(height >> 8);
        bmp[22] = 1, bmp[24] = 24;
    } else {
        PutLittleEndian32(&bmp, 18, uint32_t(width));
        PutLittleEndian32(&bmp, 22, uint32_t(height));
        bmp[26] = 1, bmp[28] = 24;
        PutLittleEndian32(&bmp, 30, compression);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<Rgb>& row = rows[height < 0 ? i : rows.size() - 1 - i];
        std::string bytes;
        for (const Rgb& pixel : row)
            bytes += std::string{char(pixel.blue), char(pixel.green), char(pixel.red)};
        bmp += bytes + std::string((4 - bytes.size() % 4) % 4, '\0');
    }
    PutLittleEndian32(&bmp, 2, uint32_t(bmp.size()));
    return bmp;
}

const std::vector<std::vector<Rgb>> TwoRows = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                               {{255, 255, 0}, {0, 0, 0}, {255, 255, 255}}};

// A BMP of either header, its rows bottom up or top down, is read with its
// top row first and its own width and height.
TEST(ImageFile, ReadsABmpOfEitherHeaderTopRowFirst)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the oldest header, bottom up", Bmp24(true, 3, 2, TwoRows)},
        {"the common header, bottom up", Bmp24(false, 3, 2, TwoRows)},
        {"the common header, top down", Bmp24(false, 3, -2, TwoRows)},
    };
    for (const auto& c : cases) {
        RgbImage image;
        std::string error;
        ASSERT_TRUE(ReadRgbImage(c.bytes, &image, &error)) << c.what << ": " << error;
        EXPECT_EQ(image.width, 3u) << c.what;
        ASSERT_EQ(image.height, 2u) << c.what;
        for (size_t i = 0; i < 6; ++i) {
            const Rgb want = TwoRows[i / 3][i % 3], got = image.pixels[i];
            EXPECT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue)
                << c.what << ": pixel " << i;
        }
    }
}

struct BadImage {
    const char* what;
    std::string bytes;
    std::string error;
};

// An image cut short, edited, or of a size no screenshot has, is refused
// with where it is wrong, before the image library takes the memory its
// header asks for; a BMP cut short was read with its missing rows black,
// and one of no rows as an image.
TEST(ImageFile, RefusesABrokenImageSayingWhereItIsWrong)
{
    const std::string png = Fixture("start.png"), bmp = Fixture("start_16bit.bmp");
    ASSERT_EQ(png.compare(StartPngIend + 4, 4, "IEND"), 0);
    const BadImage cases[] = {
        {"a PNG cut short in its image data", png.substr(0, 900),
         "PNG: the IDAT chunk at byte 33 holds 1900 bytes, past the end of the file at byte 900"},
        {"a PNG cut short before its end", png.substr(0, StartPngIend),
         "PNG: the file ends at byte 1945, before its IEND chunk"},
        {"a PNG that does not begin with its header", png.substr(0, 8) + png.substr(33),
         "PNG: the first chunk, at byte 8, is IDAT, not IHDR"},
        {"a critical chunk of no letters, which the image library names by an empty text",
         WithChunkBeforeIend(png, std::string(4, '\0')),
         "PNG: the chunk at byte 1945 is of the critical type \\x00\\x00\\x00\\x00, which this reader does not know"},
        {"a critical chunk of the letters' first and last, and others",
         WithChunkBeforeIend(png, "AZ@["),
         "PNG: the chunk at byte 1945 is of the critical type AZ\\x40\\x5B, which this reader does not know"},
        {"a critical chunk of small letters' first and last, and others", WithChunkBeforeIend(png, "Aa`{"),
         "PNG: the chunk at byte 1945 is of the critical type Aa\\x60\\x7B, which this reader does not know"},
        {"a critical chunk of the last letters", WithChunkBeforeIend(png, "Zz@["),
         "PNG: the chunk at byte 1945 is of the critical type Zz\\x40\\x5B, which this reader does not know"},
        {"a PNG larger than any screen", WithSize(png, 20000, 20000),
         "PNG: the IHDR chunk at byte 8 gives 20000 x 20000 pixels, more than the 33554432 this reads"},
        {"a PNG whose data cannot hold its pixels", WithSize(png, 5000, 5000),
         "PNG: its IDAT chunks hold 1900 bytes, too few for the 5000 x 5000 pixels of its IHDR chunk at byte 8 "
         "(deflate packs at most 1032 bytes in one)"},
        {"a BMP cut short in its rows", bmp.substr(0, 200),
         "BMP: its 48 x 24 pixels of 16 bits from byte 66 end at byte 2370, past the end of the file at byte 200"},
        {"a BMP whose header asks for more rows than it holds", BmpWithSize(bmp, 48, 25),
         "BMP: its 48 x 25 pixels of 16 bits from byte 66 end at byte 2466, past the end of the file at byte 2370"},
        {"a BMP larger than any screen", BmpWithSize(bmp.substr(0, 70), 20000, uint32_t(-20000)),
         "BMP: its header at byte 14 gives 20000 x 20000 pixels, more than the 33554432 this reads"},
        {"a BMP of no rows, which the image library gives as an image", BmpWithSize(bmp, 48, 0),
         "BMP: its header at byte 14 gives 48 x 0 pixels, none"},
        {"a PNG of no columns", WithSize(png, 0, 24), "PNG: the IHDR chunk at byte 8 gives 0 x 24 pixels, none"},
        {"a BMP cut short in its header", bmp.substr(0, 30),
         "BMP: its bitmap header at byte 14, of 40 bytes, is none this reads or runs past the end of the file at "
         "byte 30"},
        {"a top-down BMP cut short in its rows", BmpWithSize(bmp, 48, uint32_t(-24)).substr(0, 200),
         "BMP: its 48 x 24 pixels of 16 bits from byte 66 end at byte 2370, past the end of the file at byte 200"},
        {"a BMP of its headers alone", Bmp24(false, 3, 2, {}),
         "BMP: its 3 x 2 pixels of 24 bits from byte 54 end at byte 78, past the end of the file at byte 54"},
        {"a BMP of plain rows cut short", Bmp24(false, 3, 2, TwoRows).substr(0, 60),
         "BMP: its 3 x 2 pixels of 24 bits from byte 54 end at byte 78, past the end of the file at byte 60"},
        {"a BMP of the oldest header cut short", Bmp24(true, 3, 2, TwoRows).substr(0, 40),
         "BMP: its 3 x 2 pixels of 24 bits from byte 26 end at byte 50, past the end of the file at byte 40"},
        {"a BMP of the oldest header and no rows", Bmp24(true, 3, 0, {}),
         "BMP: its header at byte 14 gives 3 x 0 pixels, none"},
        {"a text", "# a script\n", "neither a PNG nor a BMP: its first bytes are no PNG signature and no 'BM'"},
    };
    for (const BadImage& c : cases) {
        RgbImage image;
        std::string error;
        EXPECT_FALSE(ReadRgbImage(c.bytes, &image, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// start.png with its IHDR's size, depth and colour type edited.
std::string PngWithHeader(const std::string& png, uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType)
{
    std::string edited = WithSize(png, width, height);
    edited[24] = char(depth);
    edited[25] = char(colourType);
    return edited;
}

// A PNG's image data must hold its pixels, each of its colour type's samples
// of its depth, at deflate's greatest ratio: start.png's 1900 bytes hold at
// most 1900 x 1032 = 1960800 bytes of them. One byte more is refused before
// the image library takes the memory; up to them the image library reads on
// (and here finds the data wrong).
TEST(ImageFile, APngsDataMustHoldItsPixelsAtDeflatesGreatestRatio)
{
    const std::string png = Fixture("start.png");
    const struct {
        const char* what;
        uint32_t width, height;
        uint8_t depth, colourType;
        bool refused;
    } cases[] = {
        {"grey, 8 bits, as many bytes as the data holds", 1960800, 1, 8, 0, false},
        {"grey, 8 bits, a byte more", 1960801, 1, 8, 0, true},
        {"palette, 8 bits, a byte more", 1960801, 1, 8, 3, true},
        {"grey and alpha, 8 bits", 980400, 1, 8, 4, false},
        {"grey and alpha, 8 bits, two bytes more", 980401, 1, 8, 4, true},
        {"RGB, 16 bits", 326800, 1, 16, 2, false},
        {"RGB, 16 bits, six bytes more", 326801, 1, 16, 2, true},
        {"RGBA, 8 bits", 1000, 490, 8, 6, false},
        {"RGBA, 8 bits, a row more", 1000, 491, 8, 6, true},
        {"grey, 1 bit", 15686400, 1, 1, 0, false},
        {"grey, 1 bit, eight pixels more", 15686408, 1, 1, 0, true},
    };
    for (const auto& c : cases) {
        RgbImage image;
        std::string error;
        EXPECT_FALSE(ReadRgbImage(PngWithHeader(png, c.width, c.height, c.depth, c.colourType), &image, &error))
            << c.what;
        const std::string tooFew = "PNG: its IDAT chunks hold 1900 bytes, too few for the " + std::to_string(c.width) +
                                   " x " + std::to_string(c.height) +
                                   " pixels of its IHDR chunk at byte 8 (deflate packs at most 1032 bytes in one)";
        if (c.refused) {
            EXPECT_EQ(error, tooFew) << c.what;
        } else {
            EXPECT_NE(error.rfind("PNG: its IDAT chunks hold", 0), 0u) << c.what << ": " << error;
            EXPECT_EQ(error.rfind("PNG: ", 0), 0u) << c.what << ": " << error;
            EXPECT_NE(error, "PNG: cannot be decoded") << c.what << ": the image library's own reason, not none";
        }
    }
}

TEST(ImageFile, AFileBeginsItsMessageWithItsPath)
{
    const std::string path = std::string(K2V_FIXTURES "/make_fixtures.py");
    RgbImage image;
    std::string error;
    EXPECT_FALSE(LoadRgbImage(path, &image, &error));
    EXPECT_EQ(error, path + ": neither a PNG nor a BMP: its first bytes are no PNG signature and no 'BM'");
    // The string still holds the first message, so the comparison below also requires it to be
    // replaced, not added to.
    EXPECT_FALSE(LoadRgbImage(path + ".missing", &image, &error));
    EXPECT_EQ(error, path + ".missing: cannot be read");
}

}  // namespace
