// The band's rows of a frame as colours, for the pixel formats capture
// devices and recordings deliver: each frame is made here from exact code
// rows by swscale with a colour matrix and range of its own, tagged with
// them as a decoder tags its frames, and must read back as the rows it was
// made from. A matrix or range read wrongly moves a code's full levels by
// twenty or more; chroma blended across a colour change moves a row's.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "cable/code_decoder.h"
#include "cable/ffmpeg/band_converter.h"

namespace {

enum : int { Width = 64, Height = 24, Rows = StretchedCodeRows };

// The start code, then four rows of dark grey and light grey below: full
// levels survive a range read wrongly (they only clip), the greys in
// between move by ten levels and more.
std::vector<Rgb> CodePicture()
{
    const Rgb red = {255, 0, 0}, green = {0, 255, 0}, yellow = {255, 255, 0}, grey = {200, 200, 200};
    const Rgb code[EquipmentCodeRows] = {red, red, green, green, yellow, yellow, yellow, yellow, green, green};
    std::vector<Rgb> pixels(size_t(Width) * Height, grey);
    for (int y = 0; y < int(EquipmentCodeRows); ++y)
        for (int x = 0; x < Width; ++x)
            pixels[size_t(y) * Width + x] = code[y];
    for (int y = int(EquipmentCodeRows); y < int(EquipmentCodeRows) + 4; ++y)
        for (int x = 0; x < Width; ++x)
            pixels[size_t(y) * Width + x] = {40, 40, 40};
    return pixels;
}

struct FormatCase {
    AVPixelFormat format;
    AVColorSpace matrix;
    AVColorRange range;  // as the frame is tagged; unspecified: swscale's default for the format
    int tolerance;       // levels, of what the format's precision keeps
};

// The picture in `c.format`, made with the matrix and range the frame names.
FrameHolder MakeFrame(const std::vector<Rgb>& picture, const FormatCase& c)
{
    FrameHolder frame(av_frame_alloc());
    frame->width = Width;
    frame->height = Height;
    frame->format = c.format;
    frame->colorspace = c.matrix;
    frame->color_range = c.range;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    ScalerHolder scaler(sws_getContext(Width, Height, AV_PIX_FMT_RGB24, Width, Height, c.format, SWS_POINT, nullptr,
                                       nullptr, nullptr));
    EXPECT_NE(scaler, nullptr);
    const bool full = c.range == AVCOL_RANGE_JPEG || c.format == AV_PIX_FMT_YUVJ422P;
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(c.matrix),
                             full, 0, 1 << 16, 1 << 16);
    const uint8_t* source[4] = {reinterpret_cast<const uint8_t*>(picture.data()), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {Width * 3, 0, 0, 0};
    EXPECT_EQ(sws_scale(scaler.get(), source, sourceStride, 0, Height, frame->data, frame->linesize), Height);
    return frame;
}

int Difference(Rgb a, Rgb b)
{
    return std::max({abs(a.red - b.red), abs(a.green - b.green), abs(a.blue - b.blue)});
}

TEST(BandConverter, ReadsEachFormatsBandAsTheRowsItWasMadeFrom)
{
    const FormatCase cases[] = {
        {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 3},  // BT.601 limited, untagged
        {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 3},             // H.264 from an HD capture
        {AV_PIX_FMT_YUVJ422P, AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED, 3},   // MJPEG from a USB device
        {AV_PIX_FMT_YUV422P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 3},
        {AV_PIX_FMT_YUYV422, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG, 3},           // raw from a USB device
        {AV_PIX_FMT_UYVY422, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 3},
        {AV_PIX_FMT_NV12, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 3},
        {AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 3},         // a 10-bit card
        {AV_PIX_FMT_P010LE, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, 3},
        {AV_PIX_FMT_RGB24, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG, 0},
        {AV_PIX_FMT_BGR0, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG, 0},                  // FFmpeg's X input
    };
    const std::vector<Rgb> picture = CodePicture();
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format) + std::string(" ") + av_color_space_name(c.matrix) + " " +
                     av_color_range_name(c.range));
        const FrameHolder frame = MakeFrame(picture, c);
        BandConverter converter;
        std::vector<Rgb> band;
        std::string error;
        ASSERT_TRUE(converter.Convert(*frame, Rows, &band, &error)) << error;
        ASSERT_EQ(band.size(), size_t(Width) * Rows);
        int worst = 0;
        for (size_t i = 0; i < band.size(); ++i)
            worst = std::max(worst, Difference(band[i], picture[i]));
        EXPECT_LE(worst, c.tolerance);
        EXPECT_EQ(DecodeBand(band.data(), Width, Rows).code, SeenStartCode);
    }
}

// An odd number of rows from a 4:2:0 frame: its last chroma row is read
// whole and the band cut to the rows asked for. A frame with fewer rows
// than the band is refused with its size.
TEST(BandConverter, ReadsAnyNumberOfRowsAndRefusesAFrameSmallerThanTheBand)
{
    const FrameHolder frame =
        MakeFrame(CodePicture(), {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 3});
    BandConverter converter;
    std::vector<Rgb> band;
    std::string error;
    ASSERT_TRUE(converter.Convert(*frame, 11, &band, &error)) << error;
    EXPECT_EQ(band.size(), size_t(Width) * 11);
    EXPECT_EQ(DecodeBand(band.data(), Width, 11).code, SeenStartCode);
    ASSERT_TRUE(converter.Convert(*frame, Height, &band, &error)) << error;
    EXPECT_EQ(band.size(), size_t(Width) * Height);
    EXPECT_FALSE(converter.Convert(*frame, Height + 1, &band, &error));
    EXPECT_EQ(error, "a frame of 24 rows is smaller than the band");
}

// The bytes a band's hash covers: every plane's rows that the band's rows
// take their samples from, to the last byte of a row, and the frame's tags;
// nothing below the band. A change it missed would leave the band's colours
// as they were, and the change unlogged.
TEST(BandBytesHash, CoversTheBandsSamplesInEveryPlaneAndNothingBelow)
{
    const struct {
        AVPixelFormat format;
        int chromaPlane;  // the plane of the last chroma samples; -1 when they are in plane 0
        int chromaRows;   // of that plane, the band's
    } formats[] = {
        {AV_PIX_FMT_YUV420P, 2, Rows / 2},
        {AV_PIX_FMT_NV12, 1, Rows / 2},
        {AV_PIX_FMT_YUV422P, 1, Rows},
        {AV_PIX_FMT_YUYV422, -1, 0},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(av_get_pix_fmt_name(f.format));
        const FrameHolder frame =
            MakeFrame(CodePicture(), {f.format, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0});
        const uint64_t hash = BandBytesHash(*frame, Rows);
        const struct {
            const char* name;
            bool range;      // the range the frame names is changed, or else
            int plane, row;  // the last byte of this row; plane -1: none (a packed format's chroma)
            bool changesHash;
        } changes[] = {
            {"the band's first row", false, 0, 0, true},
            {"the band's first chroma row", false, f.chromaPlane, 0, true},
            {"the band's last row", false, 0, Rows - 1, true},
            {"the row under the band", false, 0, Rows, false},
            {"the band's last chroma row", false, f.chromaPlane, f.chromaRows - 1, true},
            {"the chroma row under the band", false, f.chromaPlane, f.chromaRows, false},
            {"the range the frame names", true, 0, 0, true},
        };
        for (const auto& change : changes) {
            SCOPED_TRACE(change.name);
            if (!change.range && change.plane < 0)
                continue;
            FrameHolder changed(av_frame_clone(frame.get()));
            ASSERT_EQ(av_frame_make_writable(changed.get()), 0);
            if (change.range) {
                changed->color_range = AVCOL_RANGE_JPEG;
            } else {
                const int rowBytes = av_image_get_linesize(f.format, Width, change.plane);
                changed->data[change.plane][change.row * changed->linesize[change.plane] + rowBytes - 1] ^= 0xFF;
            }
            EXPECT_EQ(BandBytesHash(*changed, Rows) != hash, change.changesHash);
        }
    }
}

}  // namespace
