#include <gtest/gtest.h>

#include <string>

#include "code_decoder.h"
#include "image_file.h"

namespace {

struct ScreenshotCase {
    const char* file;
    SeenCode code;
    const char* colours;  // for an unknown code
};

const ScreenshotCase Screenshots[] = {
    {"start.png", SeenStartCode, ""},
    {"interlace.png", SeenInterlaceCode, ""},
    {"stop.png", SeenStopCode, ""},
    // A 16-bit display keeps 5 or 6 bits of each channel.
    {"start_16bit.bmp", SeenStartCode, ""},
    {"stop_16bit.bmp", SeenStopCode, ""},
    // The picture itself, a plain area, a stray pixel in a code, too few rows.
    {"picture.png", SeenNothing, ""},
    {"plain_black.png", SeenNothing, ""},
    {"stray_pixel.png", SeenNothing, ""},
    {"too_short.png", SeenNothing, ""},
    // Solid rows that are no code: a wrong palette colour, a colour not in it.
    {"blue_last_rows.png", SeenUnknown, "red red green green yellow yellow yellow yellow blue blue"},
    {"orange_rows.png", SeenUnknown, "red red green green #ff8000 #ff8000 #ff8000 #ff8000 green green"},
};

class DecodeScreenshot : public ::testing::TestWithParam<ScreenshotCase> {};

TEST_P(DecodeScreenshot, NamesTheCodeInItsTopRows)
{
    const ScreenshotCase& c = GetParam();
    RgbImage image;
    std::string error;
    ASSERT_TRUE(LoadRgbImage(std::string(K2V_HOST_FIXTURES "/") + c.file, &image, &error)) << error;

    const Decoded decoded = DecodeBand(image.pixels.data(), image.width, image.height);
    EXPECT_EQ(decoded.code, c.code) << SeenCodeName(decoded.code);
    EXPECT_EQ(decoded.colours, c.colours);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeScreenshot, ::testing::ValuesIn(Screenshots),
                         [](const ::testing::TestParamInfo<ScreenshotCase>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(DecodeScreenshot, ReportsAFileItCannotRead)
{
    RgbImage image;
    std::string error;
    EXPECT_FALSE(LoadRgbImage(K2V_HOST_FIXTURES "/make_fixtures.py", &image, &error));
    EXPECT_NE(error.find("make_fixtures.py"), std::string::npos) << error;
}

// Levels a little off full, as a capture through a scaler or a 16-bit
// path gives them, still read as the same colours.
TEST(DecodeBand, ToleratesLevelsNearOffAndOn)
{
    const uint8_t off = 40, on = 215;
    const Rgb rows[EquipmentCodeRows] = {
        {on, off, off}, {on, off, off}, {off, on, off}, {off, on, off}, {on, on, off},
        {on, on, off},  {on, on, off},  {on, on, off},  {on, off, off}, {on, off, off},
    };
    EXPECT_EQ(DecodeBand(rows, 1, EquipmentCodeRows).code, SeenInterlaceCode);
}

}  // namespace
