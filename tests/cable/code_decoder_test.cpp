#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "cable/code_decoder.h"
#include "cable/image_file.h"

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
    ASSERT_TRUE(LoadRgbImage(std::string(K2V_FIXTURES "/") + c.file, &image, &error)) << error;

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

// The start code over the picture, stretched and smoothed as Wine 10 draws a
// host that is not DPI aware at 150 %: without 3D, and with its OpenGL
// renderer, which also mixes the first row and the first column with the
// black beyond the window's edge.
TEST(DecodeScreenshot, NamesAStretchedCodeWithItsScale)
{
    for (const char* file : {"/start_stretched_150.png", "/start_stretched_150_gl.png"}) {
        SCOPED_TRACE(file);
        RgbImage image;
        std::string error;
        ASSERT_TRUE(LoadRgbImage(std::string(K2V_FIXTURES) + file, &image, &error)) << error;
        const Decoded decoded = DecodeBand(image.pixels.data(), image.width, image.height);
        EXPECT_EQ(DecodedText(decoded), "stretched StartCode 1.5x");
    }
}

// Bands made from exact codes by the ffmpeg command (make_scaled_fixtures.py):
// the whole picture scaled as a graphics card or a capture scales it, by its
// bicubic, bilinear and lanczos filters, some of them through H.264 or MJPEG;
// and bands that begin as a scaled code does but must not be read.
struct ScaledCase {
    const char* file;
    SeenCode code;
    // The factor it must be named with, within 0.03; 0 for none. An
    // unreadable band names the one its edges give.
    double factor;
    const char* reason;  // unreadable: the start of the reason
};

const ScaledCase ScaledBands[] = {
    {"start_bicubic_1.png", SeenStartCode, 0, ""},
    {"start_bicubic_1.25.png", SeenStartCode, 1.25, ""},
    {"start_bicubic_1.35.png", SeenStartCode, 1.35, ""},
    {"start_bicubic_1.5.png", SeenStartCode, 1.5, ""},
    {"start_bicubic_2.png", SeenStartCode, 2, ""},
    {"start_bicubic_2.25.png", SeenStartCode, 2.25, ""},
    {"start_bicubic_3.png", SeenStartCode, 3, ""},
    {"stop_bilinear_1.25.png", SeenStopCode, 1.25, ""},
    {"stop_bilinear_1.5.png", SeenStopCode, 1.5, ""},
    {"stop_bilinear_2.png", SeenStopCode, 2, ""},
    {"stop_bilinear_3.png", SeenStopCode, 3, ""},
    {"interlace_lanczos_1.35.png", SeenInterlaceCode, 1.35, ""},
    // 800 x 600 on a 1920 x 1080 panel: 2.4 across, 1.8 down.
    {"interlace_bicubic_1.8_h264.png", SeenInterlaceCode, 1.8, ""},
    {"start_bicubic_1.35_h264.png", SeenStartCode, 1.35, ""},
    {"stop_bicubic_2.25_h264.png", SeenStopCode, 2.25, ""},
    {"start_bicubic_1.5_mjpeg420.png", SeenStartCode, 1.5, ""},
    {"interlace_bilinear_2_mjpeg422.png", SeenInterlaceCode, 2, ""},
    // Black beneath the stop code: its last line runs on into it.
    {"stop_black_to_the_end.png", SeenStopCode, 1.5, ""},
    {"start_bicubic_3.5.png", SeenUnreadable, 3.5, "past the 3x it reads"},
    {"start_cut_in_its_last_line.png", SeenUnreadable, 2, "the band ends at row 18"},
    {"start_and_stop_side_by_side.png", SeenUnreadable, 1.5, "row 12 is not one colour across the width"},
    {"start_blurred_together.png", SeenUnreadable, 0, "row 3 is #"},
    {"start_yellow_line_taller.png", SeenUnreadable, 1.64, "its lines are not of one height"},
    {"start_orange_for_yellow.png", SeenUnreadable, 0, "row 6 is #de9000 inside the green line"},
    {"red_green_only.png", SeenUnreadable, 0, "its lines, red, green, are no code's"},
};

class DecodeScaledBand : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(DecodeScaledBand, NamesTheCodeWithItsFactorOrSaysWhyNot)
{
    const ScaledCase& c = GetParam();
    RgbImage image;
    std::string error;
    ASSERT_TRUE(LoadRgbImage(std::string(K2V_FIXTURES "/scaled/") + c.file, &image, &error)) << error;

    const Decoded decoded = DecodeBand(image.pixels.data(), image.width, image.height, OnTheCable);
    EXPECT_EQ(decoded.code, c.code) << DecodedText(decoded);
    if (c.code == SeenUnreadable)
        EXPECT_EQ(decoded.reason.rfind(c.reason, 0), 0u) << DecodedText(decoded);
    EXPECT_NEAR(decoded.scalePercent / 100.0, c.factor, 0.03) << DecodedText(decoded);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeScaledBand, ::testing::ValuesIn(ScaledBands),
                         [](const ::testing::TestParamInfo<ScaledCase>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Where the band is read decides what a taller code is: on the screen
// nothing has scaled the picture yet, so a window stretched for DPI or an
// unknown code; on the cable a scaled picture. A code at its own height, or
// rows solid only inside their ends, read the same in both places.
TEST(DecodeScaledBand, OnTheScreenATallerCodeIsStretchedOrNone)
{
    const struct {
        const char* file;
        const char* onTheScreen;
        const char* onTheCable;
    } cases[] = {
        {"scaled/start_bicubic_1.5.png", "stretched StartCode 1.5x", "StartCode scaled 1.5x"},
        {"scaled/start_bicubic_1.35.png", "unknown red red #ac5300 green green #96ff00 yellow yellow yellow yellow",
         "StartCode scaled 1.35x"},
        {"scaled/start_bicubic_3.5.png", "unknown red red red red red red #ab5400 #54ab00 green green",
         "unreadable scaled 3.5x: past the 3x it reads"},
        {"start.png", "StartCode", "StartCode"},
        {"blue_last_rows.png", "unknown red red green green yellow yellow yellow yellow blue blue",
         "unknown red red green green yellow yellow yellow yellow blue blue"},
        {"start_stretched_150_gl.png", "stretched StartCode 1.5x", "stretched StartCode 1.5x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        RgbImage image;
        std::string error;
        ASSERT_TRUE(LoadRgbImage(std::string(K2V_FIXTURES "/") + c.file, &image, &error)) << error;
        EXPECT_EQ(DecodedText(DecodeBand(image.pixels.data(), image.width, image.height, OnTheScreen)),
                  c.onTheScreen);
        EXPECT_EQ(DecodedText(DecodeBand(image.pixels.data(), image.width, image.height, OnTheCable)),
                  c.onTheCable);
    }
}

TEST(DecodeScreenshot, ReportsAFileItCannotRead)
{
    RgbImage image;
    std::string error;
    EXPECT_FALSE(LoadRgbImage(K2V_FIXTURES "/make_fixtures.py", &image, &error));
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

uint8_t& ChannelOf(Rgb& pixel, int channel)
{
    return channel == 0 ? pixel.red : channel == 1 ? pixel.green : pixel.blue;
}

// A channel is off up to 64 and on from 191; a level between makes the row
// a colour outside the table, whichever channel it is in.
TEST(DecodeBand, ReadsEachChannelOffOrOnUpToItsLimit)
{
    const struct {
        int channel;
        uint8_t full, level;
        SeenCode code;
    } cases[] = {
        {0, 0, 64, SeenInterlaceCode},   {0, 0, 65, SeenUnknown},   {0, 255, 191, SeenInterlaceCode},
        {0, 255, 190, SeenUnknown},      {1, 0, 64, SeenInterlaceCode}, {1, 0, 65, SeenUnknown},
        {1, 255, 191, SeenInterlaceCode}, {1, 255, 190, SeenUnknown}, {2, 0, 64, SeenInterlaceCode},
        {2, 0, 65, SeenUnknown},
    };
    for (const auto& c : cases) {
        Rgb rows[EquipmentCodeRows] = {
            {255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 255, 0}, {255, 255, 0},
            {255, 255, 0}, {255, 255, 0}, {255, 255, 0}, {255, 0, 0}, {255, 0, 0},
        };
        for (Rgb& row : rows)
            if (ChannelOf(row, c.channel) == c.full)
                ChannelOf(row, c.channel) = c.level;
        const Decoded decoded = DecodeBand(rows, 1, EquipmentCodeRows);
        EXPECT_EQ(decoded.code, c.code) << "channel " << c.channel << " at " << int(c.level) << ": "
                                        << DecodedText(decoded);
    }
}

// Too few pixels to hold a code: no width at all, or nine rows. The nine
// rows are all the buffer holds, so reading a tenth is caught as well.
TEST(DecodeBand, NeedsTenRowsAcrossSomeWidth)
{
    EXPECT_EQ(DecodeBand(nullptr, 0, StretchedCodeRows).code, SeenNothing);
    const std::vector<Rgb> nineRows = {{255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 255, 0}, {255, 255, 0},
                                       {255, 255, 0}, {255, 255, 0}, {255, 255, 0}, {0, 255, 0}};
    EXPECT_EQ(DecodeBand(nineRows.data(), 1, uint32_t(nineRows.size())).code, SeenNothing);
}

// Stretched codes, on synthetic bands: the test's own statement of the codes,
// drawn taller as a system draws the window of a host that is not DPI aware
// on a scaled desktop.
const Rgb Red = {255, 0, 0}, Green = {0, 255, 0}, Yellow = {255, 255, 0}, Black = {0, 0, 0};
const Rgb Blue = {0, 0, 255}, Orange = {255, 128, 0};

struct CodeRows {
    SeenCode code;
    Rgb rows[EquipmentCodeRows];
};

const CodeRows Codes[] = {
    {SeenStartCode, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Green, Green}},
    {SeenInterlaceCode, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Red, Red}},
    {SeenStopCode, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Black, Black}},
};

enum : uint32_t { BandWidth = 16, BandRows = 20 };

// What lies under the code: the host's picture, or the popup's black rows.
enum Beneath { Picture, BlackRows };

enum Filter {
    Nearest,     // each row a copy of the row under its centre: exact doubles at 200 %
    FromTop,     // row y mixes the two rows about y / scale, as Wine 10 does
    FromCentre,  // row y mixes the two rows about the centre of its extent
    ByArea,      // row y averages the rows it covers, each by how much of it it covers
};

// Ten code rows and ten rows beneath them.
std::vector<Rgb> Unscaled(const Rgb* code, Beneath beneath)
{
    std::vector<Rgb> pixels;
    for (uint32_t y = 0; y < BandRows; ++y) {
        for (uint32_t x = 0; x < BandWidth; ++x) {
            const Rgb picture = {uint8_t(x * 16), uint8_t(200 - y * 5), uint8_t(x * 7 + y)};
            pixels.push_back(y < EquipmentCodeRows ? code[y] : beneath == BlackRows ? Black : picture);
        }
    }
    return pixels;
}

uint8_t Mix(uint8_t a, uint8_t b, double share)
{
    return uint8_t(lround(a + (b - a) * share));
}

std::vector<Rgb> StretchByArea(const std::vector<Rgb>& band, double scale)
{
    std::vector<Rgb> stretched;
    for (uint32_t y = 0; y < BandRows; ++y) {
        const double from = y / scale, to = (y + 1) / scale;
        for (uint32_t x = 0; x < BandWidth; ++x) {
            double red = 0, green = 0, blue = 0;
            for (uint32_t row = uint32_t(from); row < BandRows && row < to; ++row) {
                const double share = (std::min(to, row + 1.0) - std::max(from, double(row))) * scale;
                const Rgb pixel = band[row * BandWidth + x];
                red += pixel.red * share, green += pixel.green * share, blue += pixel.blue * share;
            }
            stretched.push_back({uint8_t(lround(red)), uint8_t(lround(green)), uint8_t(lround(blue))});
        }
    }
    return stretched;
}

// The top BandRows rows of the band stretched to `percent` of its height.
std::vector<Rgb> Stretch(const std::vector<Rgb>& band, uint32_t percent, Filter filter)
{
    const double scale = percent / 100.0;
    if (filter == ByArea)
        return StretchByArea(band, scale);
    std::vector<Rgb> stretched;
    for (uint32_t y = 0; y < BandRows; ++y) {
        double at = filter == FromTop ? y / scale : std::max(0.0, (y + 0.5) / scale - 0.5);
        if (filter == Nearest)
            at = floor((y + 0.5) / scale);
        const uint32_t top = uint32_t(at), below = std::min(top + 1, uint32_t(BandRows - 1));
        const double share = at - top;
        for (uint32_t x = 0; x < BandWidth; ++x) {
            const Rgb a = band[top * BandWidth + x], b = band[below * BandWidth + x];
            stretched.push_back({Mix(a.red, b.red, share), Mix(a.green, b.green, share), Mix(a.blue, b.blue, share)});
        }
    }
    return stretched;
}

Decoded Decode(const std::vector<Rgb>& band, uint32_t rows = BandRows)
{
    return DecodeBand(band.data(), BandWidth, rows);
}

typedef std::tuple<size_t, uint32_t, Filter, Beneath> StretchCase;  // code, percent, filter, beneath

class StretchedCode : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchedCode, IsNamedWithItsScaleAndIsNotTheCode)
{
    const CodeRows& code = Codes[std::get<0>(GetParam())];
    const uint32_t percent = std::get<1>(GetParam());
    const Filter filter = std::get<2>(GetParam());
    const Decoded decoded = Decode(Stretch(Unscaled(code.rows, std::get<3>(GetParam())), percent, filter));
    EXPECT_EQ(decoded.code, SeenStretched) << DecodedText(decoded);
    EXPECT_EQ(decoded.stretchedCode, code.code);
    EXPECT_EQ(decoded.scalePercent, percent);
}

std::string StretchCaseName(const ::testing::TestParamInfo<StretchCase>& info)
{
    const char* const filters[] = {"Exact", "BlendedFromTop", "BlendedFromCentre", "BlendedByArea"};
    return std::string(SeenCodeName(Codes[std::get<0>(info.param)].code)) + "_" +
           std::to_string(std::get<1>(info.param)) + "_" + filters[std::get<2>(info.param)] +
           (std::get<3>(info.param) == Picture ? "_OverPicture" : "_OverBlack");
}

INSTANTIATE_TEST_SUITE_P(EachCodeAtEachScale, StretchedCode,
                         ::testing::Combine(::testing::Values(size_t(0), size_t(1), size_t(2)),
                                            ::testing::Values(125u, 150u, 175u, 200u),
                                            ::testing::Values(Nearest, FromTop, FromCentre, ByArea),
                                            ::testing::Values(Picture, BlackRows)),
                         StretchCaseName);

// The test's model of the system's stretch draws rows 0 to 9 of the start
// code at 150 % as they were measured on Wine 10; ten rows are too few to
// tell that it is the code, stretched.
TEST(StretchedCode, TenRowsAt150PercentReadAsMeasured)
{
    const Decoded decoded = Decode(Stretch(Unscaled(Codes[0].rows, Picture), 150, FromTop), EquipmentCodeRows);
    EXPECT_EQ(decoded.code, SeenUnknown);
    EXPECT_EQ(decoded.colours, "red red #aa5500 green green #55ff00 yellow yellow yellow yellow");
}

// A stretched code is judged on the rows that begin no lower than its last
// row: 14 at 150 %, 19 at 200 %.
TEST(StretchedCode, NeedsTheRowsItCovers)
{
    const std::vector<Rgb> at150 = Stretch(Unscaled(Codes[0].rows, Picture), 150, FromTop);
    EXPECT_EQ(Decode(at150, 13).code, SeenUnknown);
    EXPECT_EQ(Decode(at150, 14).code, SeenStretched);
    const std::vector<Rgb> at200 = Stretch(Unscaled(Codes[0].rows, Picture), 200, FromTop);
    EXPECT_EQ(Decode(at200, 18).code, SeenUnknown);
    EXPECT_EQ(Decode(at200, 19).code, SeenStretched);
}

// The stretched window may end a pixel or two short of the screen's right
// edge, or blend with what lies beside it at either end; the code itself is
// across the whole width or no code.
std::vector<Rgb> WithColumn(std::vector<Rgb> band, uint32_t x, Rgb colour)
{
    for (uint32_t y = 0; y < BandRows; ++y)
        band[y * BandWidth + x] = colour;
    return band;
}

TEST(StretchedCode, MayDifferInTwoPixelsAtEachEnd)
{
    const Rgb dim = {90, 90, 90};
    const std::vector<Rgb> band = Stretch(Unscaled(Codes[0].rows, Picture), 150, FromTop);
    const std::vector<Rgb> edges = WithColumn(WithColumn(WithColumn(WithColumn(band, 0, dim), 1, dim),
                                                         BandWidth - 2, Blue), BandWidth - 1, Blue);
    EXPECT_EQ(DecodedText(Decode(edges)), "stretched StartCode 1.5x");
    EXPECT_EQ(Decode(WithColumn(edges, 2, dim)).code, SeenNothing);
    EXPECT_EQ(Decode(WithColumn(edges, BandWidth - 3, Blue)).code, SeenNothing);
    EXPECT_EQ(Decode(WithColumn(Unscaled(Codes[0].rows, Picture), 0, dim)).code, SeenNothing);
    EXPECT_EQ(Decode(WithColumn(Unscaled(Codes[0].rows, Picture), BandWidth - 1, Blue)).code, SeenNothing);
    EXPECT_EQ(Decode(WithColumn(Unscaled(Codes[0].rows, Picture), 1, dim)).code, SeenNothing);
}

// The band's columns `columns`, in that order.
std::vector<Rgb> Columns(const std::vector<Rgb>& band, std::initializer_list<uint32_t> columns)
{
    std::vector<Rgb> narrow;
    for (uint32_t y = 0; y < BandRows; ++y)
        for (uint32_t x : columns)
            narrow.push_back(band[y * BandWidth + x]);
    return narrow;
}

// Two pixels at each end may differ only where a pixel is left between them.
TEST(StretchedCode, ABandFiveWideIsReadInItsMiddlePixelOneFourWideWhole)
{
    const Rgb dim = {90, 90, 90};
    const std::vector<Rgb> band = Stretch(Unscaled(Codes[0].rows, Picture), 150, FromTop);
    const std::vector<Rgb> edges = WithColumn(WithColumn(WithColumn(band, 0, dim), 1, dim), BandWidth - 1, Blue);
    EXPECT_EQ(DecodedText(DecodeBand(Columns(edges, {0, 1, 2, BandWidth - 1, BandWidth - 1}).data(), 5, BandRows)),
              "stretched StartCode 1.5x");
    EXPECT_EQ(DecodeBand(Columns(edges, {0, 1, 2, BandWidth - 1}).data(), 4, BandRows).code, SeenNothing);
}

TEST(StretchedCode, ExactCodesAreStillExactWithTwentyRows)
{
    for (const CodeRows& code : Codes) {
        for (Beneath beneath : {Picture, BlackRows}) {
            const Decoded decoded = Decode(Unscaled(code.rows, beneath));
            EXPECT_EQ(decoded.code, code.code) << DecodedText(decoded);
            EXPECT_EQ(decoded.scalePercent, 0u);
        }
    }
}

// A band changed after the stretch: row `row` painted `colour`.
std::vector<Rgb> WithRow(std::vector<Rgb> band, uint32_t row, Rgb colour)
{
    std::fill(band.begin() + row * BandWidth, band.begin() + (row + 1) * BandWidth, colour);
    return band;
}

std::vector<Rgb> WithPixel(std::vector<Rgb> band, uint32_t row, uint32_t x, Rgb colour)
{
    band[row * BandWidth + x] = colour;
    return band;
}

std::vector<Rgb> Rows(std::initializer_list<Rgb> colours)
{
    std::vector<Rgb> band;
    for (Rgb colour : colours)
        band.insert(band.end(), BandWidth, colour);
    return band;
}

struct NearMiss {
    const char* name;
    std::vector<Rgb> band;
    SeenCode code;
};

std::vector<NearMiss> NearMisses()
{
    const Rgb greenFirst[] = {Green, Green, Red, Red, Yellow, Yellow, Yellow, Yellow, Green, Green};
    const Rgb blueLast[] = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Blue, Blue};
    const Rgb orangeMiddle[] = {Red, Red, Green, Green, Orange, Orange, Orange, Orange, Green, Green};
    const std::vector<Rgb> start150 = Stretch(Unscaled(Codes[0].rows, Picture), 150, FromTop);
    const std::vector<Rgb> start200 = Stretch(Unscaled(Codes[0].rows, Picture), 200, Nearest);
    const Rgb redGreenHalf = {128, 128, 0}, purple = {128, 0, 128};
    const Rgb blueLastRow[] = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Green, Blue};
    return {
        {"ColoursInAnotherOrder", Stretch(Unscaled(greenFirst, Picture), 150, FromTop), SeenUnknown},
        {"AColourNoCodeHasThere", Stretch(Unscaled(blueLast, Picture), 150, FromTop), SeenUnknown},
        {"AColourOutsideThePalette", Stretch(Unscaled(orangeMiddle, Picture), 150, FromTop), SeenUnknown},
        // Orange lies between red and green, but not as a blend of the two.
        {"NoBlendAtAnEdge", WithRow(start150, 2, Orange), SeenUnknown},
        {"ABlendFarFromAnyEdge", WithRow(start200, 1, redGreenHalf), SeenUnknown},
        {"ACodeRowMissing", WithRow(start150, 8, Green), SeenUnknown},
        {"PictureFromRowTen", WithRow(WithRow(start150, 10, Orange), 11, Blue), SeenUnknown},
        {"AStrayPixelBelowRowTen", WithPixel(start150, 12, 5, Blue), SeenUnknown},
        {"AStrayPixelInRowTen", WithPixel(start150, 10, 5, Blue), SeenUnknown},
        {"AStrayPixelInACodeRow", WithPixel(start150, 5, 5, Blue), SeenNothing},
        {"TheLastRowJudgedWrong", WithRow(start150, 13, Blue), SeenUnknown},
        // At 200 % code row 1 takes band rows 2 and 3, code row 2 rows 4 and 5.
        {"ACodeRowBeginningABandRowEarly", WithRow(start200, 3, Green), SeenUnknown},
        {"ACodeRowEndingABandRowLate", WithRow(start200, 4, Red), SeenUnknown},
        {"OnlyTheLastRowWrong", Unscaled(blueLastRow, Picture), SeenUnknown},
        {"StretchedByAScaleNotOffered", Stretch(Unscaled(Codes[0].rows, Picture), 300, Nearest), SeenUnknown},
        {"OnePlainColour", Rows({Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Red,
                                 Red, Red, Red}),
         SeenNothing},
        {"TwoPlainAreas", Rows({Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Red, Green, Green, Green, Green,
                                Green, Green, Green, Green}),
         SeenNothing},
        {"ColoursOutsideThePaletteInEveryRow",
         Rows({Orange, purple, Orange, purple, Orange, purple, Orange, purple, Orange, purple, Orange, purple, Orange,
               purple, Orange, purple, Orange, purple, Orange, purple}),
         SeenUnknown},
    };
}

TEST(StretchedCode, NearMissesAreNotTakenForOne)
{
    for (const NearMiss& miss : NearMisses()) {
        const Decoded decoded = Decode(miss.band);
        EXPECT_EQ(decoded.code, miss.code) << miss.name << ": " << DecodedText(decoded);
    }
}

// A band row that is no colour of the table is read as a blend of the two
// code rows of an edge: by one share on the channels where they differ, with
// the others as they are in both, and no further than half a code row from
// the edge (at 200 %, the red to green edge lies where band row 4 begins).
TEST(StretchedCode, IsReadUpToTheLimitsOfABlend)
{
    const std::vector<Rgb> start150 = Stretch(Unscaled(Codes[0].rows, Picture), 150, FromTop);
    const std::vector<Rgb> start200 = Stretch(Unscaled(Codes[0].rows, Picture), 200, Nearest);
    const Rgb redGreenHalf = {128, 128, 0};
    const NearMiss cases[] = {
        // Band row 2 at 150 % is a third of green over red: #aa5500.
        {"BlueWithinTheTolerance", WithRow(start150, 2, {170, 85, 24}), SeenStretched},
        {"BlueBeyondTheTolerance", WithRow(start150, 2, {170, 85, 25}), SeenUnknown},
        {"HalfACodeRowAboveTheEdge", WithRow(start200, 2, redGreenHalf), SeenStretched},
        {"HalfACodeRowBelowTheEdge", WithRow(start200, 5, redGreenHalf), SeenStretched},
        {"FurtherBelowTheEdge", WithRow(start200, 6, redGreenHalf), SeenUnknown},
    };
    for (const NearMiss& c : cases) {
        const Decoded decoded = Decode(c.band);
        EXPECT_EQ(decoded.code, c.code) << c.name << ": " << DecodedText(decoded);
    }
}

// Rows one pixel off in a single channel are still one solid colour up to 24
// levels away, and a picture beyond that.
TEST(DecodeBand, AStrayPixelIsPartOfItsRowWithinTheToleranceOfEachChannel)
{
    for (int channel = 0; channel < 3; ++channel) {
        for (int by : {24, 25}) {
            Rgb stray = Green;  // code row 3
            uint8_t& level = ChannelOf(stray, channel);
            level = uint8_t(level == 0 ? by : 255 - by);
            const Decoded decoded = Decode(WithPixel(Unscaled(Codes[0].rows, Picture), 3, 5, stray));
            EXPECT_EQ(decoded.code, by <= 24 ? SeenStartCode : SeenNothing)
                << "channel " << channel << " off by " << by << ": " << DecodedText(decoded);
        }
    }
}

TEST(DecodedText, EveryStretchedCodeReadsBackAsWritten)
{
    for (const CodeRows& code : Codes) {
        for (uint32_t percent : {125u, 150u, 175u, 200u}) {
            Decoded written;
            written.code = SeenStretched;
            written.stretchedCode = code.code;
            written.scalePercent = percent;
            Decoded read;
            ASSERT_TRUE(ReadDecodedText(DecodedText(written), &read)) << DecodedText(written);
            EXPECT_TRUE(SameDecoded(read, written)) << DecodedText(written);
        }
    }
    Decoded stretched;
    ASSERT_TRUE(ReadDecodedText("stretched InterlaceCode 1.75x", &stretched));
    EXPECT_EQ(StretchDiagnosis(stretched), "InterlaceCode stretched 1.75x: the host's window is scaled for DPI");
    for (const char* bad : {"stretched", "stretched StartCode", "stretched StartCode 1.5", "stretched StartCode 1.4x",
                            "stretched PauseCode 1.5x", "stretched unknown 2x", "stretched StartCode 1.5xx",
                            "stretched StartCode 1.5y"}) {
        Decoded read;
        EXPECT_FALSE(ReadDecodedText(bad, &read)) << bad;
    }
}

// Each code scaled by the test's own filters, from 1.05 to 3 in steps of
// 0.05, over the picture and over black: read as itself with its factor,
// never as another code.
enum Smoothing { Linear, Area };

Rgb SourceRow(const CodeRows& code, Beneath beneath, double y, uint32_t x)
{
    const uint32_t row = uint32_t(y);
    if (row < EquipmentCodeRows)
        return code.rows[row];
    return beneath == BlackRows ? Black : Rgb{uint8_t(x * 16), uint8_t(200 - row * 5), uint8_t(x * 7 + row)};
}

Rgb Blend(Rgb a, Rgb b, double share)
{
    return {Mix(a.red, b.red, share), Mix(a.green, b.green, share), Mix(a.blue, b.blue, share)};
}

// Row y of a picture scaled to `scale` times its height, as a scaler maps it:
// by its centre between the two source rows about it, or by the source rows
// it covers.
Rgb ScaledRow(const CodeRows& code, Beneath beneath, double scale, Smoothing smoothing, uint32_t y, uint32_t x)
{
    if (smoothing == Linear) {
        const double at = std::max(0.0, (y + 0.5) / scale - 0.5);
        return Blend(SourceRow(code, beneath, at, x), SourceRow(code, beneath, at + 1, x), at - floor(at));
    }
    const double from = y / scale, to = (y + 1) / scale, split = floor(to);
    if (split <= from)
        return SourceRow(code, beneath, from, x);
    return Blend(SourceRow(code, beneath, from, x), SourceRow(code, beneath, split, x), (to - split) * scale);
}

std::vector<Rgb> ScaledPicture(const CodeRows& code, Beneath beneath, double scale, Smoothing smoothing)
{
    std::vector<Rgb> pixels;
    for (uint32_t y = 0; y < CableBandRows; ++y)
        for (uint32_t x = 0; x < BandWidth; ++x)
            pixels.push_back(ScaledRow(code, beneath, scale, smoothing, y, x));
    return pixels;
}

TEST(DecodeScaledBand, EveryCodeAtEveryFactorIsReadAsItself)
{
    for (const CodeRows& code : Codes) {
        for (Beneath beneath : {Picture, BlackRows}) {
            for (Smoothing smoothing : {Linear, Area}) {
                for (uint32_t percent = 105; percent <= 300; percent += 5) {
                    const std::vector<Rgb> pixels = ScaledPicture(code, beneath, percent / 100.0, smoothing);
                    const Decoded decoded = DecodeBand(pixels.data(), BandWidth, CableBandRows, OnTheCable);
                    SCOPED_TRACE(std::string(SeenCodeName(code.code)) + " at " + std::to_string(percent) + "%" +
                                 (smoothing == Linear ? ", linear" : ", by area") +
                                 (beneath == Picture ? ", over the picture" : ", over black"));
                    EXPECT_EQ(decoded.code, code.code) << DecodedText(decoded);
                    EXPECT_NEAR(double(decoded.scalePercent), percent, 3.0) << DecodedText(decoded);
                }
            }
        }
    }
}

// The test's own model of a 4:2:0 path: each row's luma kept, the chroma of
// each pair of rows from the band's top their mean (BT.601, full range), and
// the rows converted back by the nearest chroma sample, each channel held
// to 0 to 255.
std::vector<Rgb> SharedChroma(std::vector<Rgb> pixels)
{
    for (uint32_t y = 0; y + 1 < CableBandRows; y += 2) {
        for (uint32_t x = 0; x < BandWidth; ++x) {
            Rgb* rows[2] = {&pixels[y * BandWidth + x], &pixels[(y + 1) * BandWidth + x]};
            double luma[2], blue = 0, red = 0;
            for (int i = 0; i < 2; ++i) {
                luma[i] = 0.299 * rows[i]->red + 0.587 * rows[i]->green + 0.114 * rows[i]->blue;
                blue += (rows[i]->blue - luma[i]) * 0.564 / 2;
                red += (rows[i]->red - luma[i]) * 0.713 / 2;
            }
            for (int i = 0; i < 2; ++i) {
                const auto level = [](double value) { return uint8_t(lround(std::min(255.0, std::max(0.0, value)))); };
                *rows[i] = {level(luma[i] + 1.403 * red), level(luma[i] - 0.344 * blue - 0.714 * red),
                            level(luma[i] + 1.773 * blue)};
            }
        }
    }
    return pixels;
}

// The stop code over magenta, recorded at 1024 x 768, scaled to 1920 x 1080
// with a bilinear filter and encoded as H.264 4:2:0: each row of the band as
// it was read. Where two rows share chroma, a row about an edge takes a
// colour that is no blend of its lines (row 10's blue); the screen's rules
// see an unknown code, the cable's the stop code scaled by 1080 / 768.
TEST(DecodeScaledBand, AStopCodeOverMagentaThroughH264At420ReadsAsScaled)
{
    const Rgb magenta = {255, 0, 255};
    const Rgb read[] = {{253, 0, 0},   {252, 0, 0},   {83, 125, 0}, {134, 176, 27}, {38, 237, 0},
                        {69, 255, 14}, Yellow,        Yellow,       Yellow,         Yellow,
                        {242, 243, 85}, {90, 91, 0},  {12, 0, 12},  {23, 1, 23},    {215, 0, 214}};
    std::vector<Rgb> band;
    for (uint32_t y = 0; y < CableBandRows; ++y)
        band.insert(band.end(), BandWidth, y < sizeof(read) / sizeof(read[0]) ? read[y] : magenta);
    EXPECT_EQ(DecodedText(DecodeBand(band.data(), BandWidth, CableBandRows, OnTheCable)), "StopCode scaled 1.41x");
    EXPECT_EQ(DecodedText(DecodeBand(band.data(), BandWidth, CableBandRows, OnTheScreen)),
              "unknown red red #537d00 #86b01b green #45ff0e yellow yellow yellow yellow");
}

// Every code at every factor from 1.05 to 3, over the picture and over
// black, through the model's 4:2:0: read as itself with its factor.
TEST(DecodeScaledBand, EveryCodeThroughSharedChromaIsReadAsItself)
{
    for (const CodeRows& code : Codes) {
        for (Beneath beneath : {Picture, BlackRows}) {
            for (Smoothing smoothing : {Linear, Area}) {
                for (uint32_t percent = 105; percent <= 300; percent += 5) {
                    const std::vector<Rgb> pixels =
                        SharedChroma(ScaledPicture(code, beneath, percent / 100.0, smoothing));
                    const Decoded decoded = DecodeBand(pixels.data(), BandWidth, CableBandRows, OnTheCable);
                    SCOPED_TRACE(std::string(SeenCodeName(code.code)) + " at " + std::to_string(percent) + "%" +
                                 (smoothing == Linear ? ", linear" : ", by area") +
                                 (beneath == Picture ? ", over the picture" : ", over black"));
                    EXPECT_EQ(decoded.code, code.code) << DecodedText(decoded);
                    EXPECT_NEAR(double(decoded.scalePercent), percent, 3.0) << DecodedText(decoded);
                }
            }
        }
    }
}

// Rows that are no code, scaled and through the model's 4:2:0, never read as
// a code: a code's colours in another order, a last line of a colour no
// code ends in, none, a colour outside the palette. Those whose edges give
// the code's own are unreadable, named with their factor.
TEST(DecodeScaledBand, RowsThatAreNoCodeNeverReadAsOneThroughSharedChroma)
{
    const Rgb magenta = {255, 0, 255}, cyan = {0, 255, 255};
    const CodeRows notCodes[] = {
        {SeenNothing, {Green, Green, Red, Red, Yellow, Yellow, Yellow, Yellow, Green, Green}},
        {SeenNothing, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Blue, Blue}},
        {SeenNothing, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, magenta, magenta}},
        {SeenNothing, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, cyan, cyan}},
        {SeenNothing, {Red, Red, Green, Green, Orange, Orange, Orange, Orange, Green, Green}},
        {SeenNothing, {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Yellow, Yellow}},
        {SeenNothing, {Red, Red, Red, Red, Green, Green, Green, Green, Green, Green}},
    };
    uint32_t named = 0;
    for (size_t i = 0; i < sizeof(notCodes) / sizeof(notCodes[0]); ++i) {
        for (Beneath beneath : {Picture, BlackRows}) {
            for (Smoothing smoothing : {Linear, Area}) {
                for (uint32_t percent = 100; percent <= 300; percent += 5) {
                    for (bool shared : {false, true}) {
                        std::vector<Rgb> pixels = ScaledPicture(notCodes[i], beneath, percent / 100.0, smoothing);
                        if (shared)
                            pixels = SharedChroma(pixels);
                        const Decoded decoded = DecodeBand(pixels.data(), BandWidth, CableBandRows, OnTheCable);
                        EXPECT_FALSE(IsModeCode(decoded.code))
                            << "rows " << i << " at " << percent << "%" << (shared ? ", 4:2:0" : "") << ": "
                            << DecodedText(decoded);
                        // A last line of another colour leaves the code's edges, and their
                        // factor; below 1.2 its blend with yellow may put the last edge off.
                        const bool codesEdges = i >= 1 && i <= 3 && percent >= 120;
                        if (codesEdges && decoded.code == SeenUnreadable && decoded.scalePercent != 0) {
                            EXPECT_NEAR(double(decoded.scalePercent), percent, 3.0) << DecodedText(decoded);
                            ++named;
                        }
                    }
                }
            }
        }
    }
    // The blue, magenta and cyan last lines give their factor at every step from 1.2.
    EXPECT_EQ(named, 3u * 2 * 2 * 2 * 37);
}

// A scaled code's rows the decoder cannot be sure of, on the start code at
// 150 % (each code row 1.5 band rows; edges at rows 3, 6 and 12, the end at
// 15), each unreadable with its reason, named with the factor its edges
// give (those between its first three lines where there are no more).
TEST(DecodeScaledBand, RowsItCannotBeSureOfAreUnreadable)
{
    const std::vector<Rgb> start = ScaledPicture(Codes[0], Picture, 1.5, Linear);
    const Rgb purple = {128, 0, 128}, redYellowHalf = {255, 128, 0};
    const struct {
        const char* name;
        std::vector<Rgb> band;
        uint32_t rows;
        const char* text;
    } cases[] = {
        {"AsScaled", start, CableBandRows, "StartCode scaled 1.5x"},
        {"ABlendOfNeitherLine", WithRow(start, 3, purple), CableBandRows,
         "unreadable scaled 1.52x: row 3 is #800080, no blend of red and green"},
        {"ALineOfAnotherColour", WithRow(WithRow(WithRow(start, 12, Blue), 13, Blue), 14, Blue), CableBandRows,
         "unreadable scaled 1.49x: its last line is blue"},
        {"ALineMissing", WithRow(WithRow(WithRow(start, 3, Yellow), 4, Yellow), 5, Yellow), CableBandRows,
         "unreadable its lines, red, yellow, green, are no code's: lines missing or run together"},
        {"ALineTallerByARow", WithRow(start, 6, Green), CableBandRows,
         "unreadable scaled 1.55x: its lines are not of one height: edges at rows 3.0, 7.0 and 12.0"},
        {"ABlendThreeRowsWide", WithRow(WithRow(WithRow(start, 5, redYellowHalf), 6, redYellowHalf), 7, Yellow),
         CableBandRows, "unreadable scaled 1.55x: row 5 is #ff8000, no blend of green and yellow"},
        {"TheLastLineShort", WithRow(WithRow(start, 13, Blue), 14, Blue), CableBandRows,
         "unreadable scaled 1.5x: its last line ends at row 13, short of row 15.0"},
        {"TheBandEndingInTheLastLine", start, 13,
         "unreadable scaled 1.5x: the band ends at row 13, inside the code's last line (to row 15.0)"},
        {"TheBandEndingInTheYellowLine", start, 10, "unreadable scaled 1.5x: the band ends at row 10, inside the code"},
        {"AStrayPixelInTheYellowLine", WithPixel(start, 8, 5, Blue), CableBandRows,
         "unreadable scaled 1.5x: row 8 is not one colour across the width, inside the code"},
    };
    for (const auto& c : cases) {
        const Decoded decoded = DecodeBand(c.band.data(), BandWidth, c.rows, OnTheCable);
        EXPECT_EQ(DecodedText(decoded), c.text) << c.name;
    }
}

// A code at its own height with a row blurred, on the cable, is no scaled
// code: the strict reading's answer stands.
TEST(DecodeScaledBand, ABlurredRowAtTheCodesOwnHeightIsNoScaledCode)
{
    const std::vector<Rgb> blurred = WithRow(Unscaled(Codes[0].rows, Picture), 3, {128, 255, 0});
    EXPECT_EQ(DecodedText(DecodeBand(blurred.data(), BandWidth, BandRows, OnTheCable)),
              DecodedText(DecodeBand(blurred.data(), BandWidth, BandRows, OnTheScreen)));
    EXPECT_EQ(DecodeBand(blurred.data(), BandWidth, BandRows, OnTheCable).code, SeenUnknown);
}

// Every member of the set has a word of its own, found again by it.
TEST(SeenCodeName, EachMemberHasAWordOfItsOwn)
{
    for (int code = 0; code < SeenCodeCount; ++code) {
        SeenCode found = SeenCodeCount;
        ASSERT_TRUE(FindSeenCode(SeenCodeName(SeenCode(code)), &found)) << code;
        EXPECT_EQ(found, code) << SeenCodeName(SeenCode(code));
    }
    SeenCode found = SeenNothing;
    EXPECT_FALSE(FindSeenCode("Startcode", &found));
    EXPECT_STREQ(SeenCodeName(SeenCodeCount), "nothing");
    EXPECT_TRUE(IsModeCode(SeenStartCode) && IsModeCode(SeenInterlaceCode) && IsModeCode(SeenStopCode));
    for (SeenCode other : {SeenNothing, SeenUnknown, SeenStretched, SeenUnreadable})
        EXPECT_FALSE(IsModeCode(other)) << SeenCodeName(other);
}

// The same code at another scale is the same code; a stretched code by
// another factor, another code, or another reason is not.
TEST(DecodedText, ACodeAtAnotherScaleIsTheSameCode)
{
    Decoded exact, scaled, scaledFurther, stretched, stretchedFurther, unreadable, otherReason;
    exact.code = scaled.code = scaledFurther.code = SeenStartCode;
    scaled.scalePercent = 180;
    scaledFurther.scalePercent = 181;
    stretched.code = stretchedFurther.code = SeenStretched;
    stretched.stretchedCode = stretchedFurther.stretchedCode = SeenStartCode;
    stretched.scalePercent = 150;
    stretchedFurther.scalePercent = 200;
    unreadable.code = otherReason.code = SeenUnreadable;
    unreadable.reason = "its last line is blue";
    otherReason.reason = "scaled 3.5x, past the 3x it reads";
    EXPECT_TRUE(SameDecoded(exact, scaled));
    EXPECT_TRUE(SameDecoded(scaled, scaledFurther));
    EXPECT_FALSE(SameDecoded(stretched, stretchedFurther));
    EXPECT_FALSE(SameDecoded(scaled, stretched));
    EXPECT_FALSE(SameDecoded(unreadable, otherReason));
}

TEST(DecodedText, ScaledAndUnreadableBandsReadBackAsWritten)
{
    for (const CodeRows& code : Codes) {
        for (uint32_t percent : {105u, 135u, 180u, 225u, 300u}) {
            Decoded written;
            written.code = code.code;
            written.scalePercent = percent;
            Decoded read;
            ASSERT_TRUE(ReadDecodedText(DecodedText(written), &read)) << DecodedText(written);
            EXPECT_EQ(read.code, written.code) << DecodedText(written);
            EXPECT_EQ(read.scalePercent, percent) << DecodedText(written);
        }
    }
    Decoded scaled;
    ASSERT_TRUE(ReadDecodedText("StartCode scaled 1.35x", &scaled));
    EXPECT_EQ(ScaleDiagnosis(scaled), "StartCode scaled 1.35x: the picture is scaled between the host and the cable");
    Decoded unreadable;
    ASSERT_TRUE(ReadDecodedText("unreadable its last line is blue", &unreadable));
    EXPECT_EQ(unreadable.code, SeenUnreadable);
    EXPECT_EQ(unreadable.reason, "its last line is blue");
    // An unreadable band with the factor its edges gave, and as logs wrote
    // one before they named it: each reads back to the same text.
    const struct {
        const char* text;
        uint32_t percent;
        const char* reason;
    } unreadables[] = {
        {"unreadable scaled 1.41x: row 10 is #f2f355, no blend of yellow and black", 141,
         "row 10 is #f2f355, no blend of yellow and black"},
        {"unreadable scaled 3.5x: past the 3x it reads", 350, "past the 3x it reads"},
        {"unreadable scaled 3.5x, past the 3x it reads", 0, "scaled 3.5x, past the 3x it reads"},
        {"unreadable row 12 is not one colour across the width, inside the code", 0,
         "row 12 is not one colour across the width, inside the code"},
        // Not a factor as the decoder writes one: part of the reason.
        {"unreadable scaled 1.50x: its last line is blue", 0, "scaled 1.50x: its last line is blue"},
        {"unreadable scaled 1x: its last line is blue", 0, "scaled 1x: its last line is blue"},
        {"unreadable scaled 1.5x: ", 0, "scaled 1.5x: "},
    };
    for (const auto& c : unreadables) {
        Decoded read;
        ASSERT_TRUE(ReadDecodedText(c.text, &read)) << c.text;
        EXPECT_EQ(read.code, SeenUnreadable) << c.text;
        EXPECT_EQ(read.scalePercent, c.percent) << c.text;
        EXPECT_EQ(read.reason, c.reason) << c.text;
        EXPECT_EQ(DecodedText(read), c.text);
    }
    for (const char* bad : {"StartCode scaled", "StartCode scaled 1.35", "StartCode scaled 1x", "StartCode scaled 3.5x",
                            "StartCode scaled 1.355x", "StartCode 1.35x", "StartCode stretched 1.5x",
                            "nothing scaled 1.5x", "unreadable", "StartCode scaled 1.35xx"}) {
        Decoded read;
        EXPECT_FALSE(ReadDecodedText(bad, &read)) << bad;
    }
}

// A band is one colour across its whole width, its first pixel as well as
// the others; on the cable, a band whose top line is not the code's red
// reads as it does on the screen, however tall that line; and two lines
// whose edge blurs over more rows than the factor makes are unreadable,
// with the rows named.
TEST(DecodeScaledBand, EveryPixelOfARowCountsAndABandBegunInAnotherColourIsNoScaledCode)
{
    const std::vector<Rgb> start = ScaledPicture(Codes[0], Picture, 1.5, Linear);
    EXPECT_EQ(DecodedText(DecodeBand(WithPixel(start, 8, 0, Blue).data(), BandWidth, CableBandRows, OnTheCable)),
              "unreadable scaled 1.5x: row 8 is not one colour across the width, inside the code");
    EXPECT_EQ(Decode(WithPixel(Unscaled(Codes[0].rows, Picture), 3, 0, Blue)).code, SeenNothing);

    std::vector<Rgb> greenTop = start;
    for (uint32_t row = 0; row < 5; ++row)
        greenTop = WithRow(greenTop, row, Green);
    EXPECT_EQ(DecodedText(DecodeBand(greenTop.data(), BandWidth, CableBandRows, OnTheCable)),
              DecodedText(DecodeBand(greenTop.data(), BandWidth, CableBandRows, OnTheScreen)));

    const std::vector<Rgb> blurred =
        WithRow(WithRow(WithRow(start, 2, {170, 85, 0}), 3, {128, 128, 0}), 4, {85, 170, 0});
    EXPECT_EQ(DecodedText(DecodeBand(blurred.data(), BandWidth, CableBandRows, OnTheCable)),
              "unreadable scaled 1.51x: rows 2 to 4 blur two lines together");
}

}  // namespace
