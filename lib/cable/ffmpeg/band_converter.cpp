/*
 * Two steps over the top rows of a decoded frame. BandBytesHash digests the bytes and tags the
 * colours depend on, so a caller can skip Convert when nothing changed. Convert checks the frame,
 * has Prepare make or reuse an swscale context that keeps width and height as they are, and writes
 * packed RGB. The context lives on between calls and is rebuilt when the frame's size, format,
 * matrix or range differs from what it was made for.
 */
#include "cable/ffmpeg/band_converter.h"

#include <algorithm>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "cable/screen_source.h"

namespace {

// The full-range "yuvj" formats are their plain twins with the full range
// said once, as swscale itself wants them now.
AVPixelFormat PlainTwin(AVPixelFormat format, bool* fullRange)
{
    const AVPixelFormat twins[][2] = {
        {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P}, {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
        {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P}, {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
        {AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P},
    };
    for (const auto& twin : twins)
        if (twin[0] == format) {
            *fullRange = true;
            return twin[1];
        }
    return format;
}

// Rows of chroma-subsampled formats are converted in whole chroma rows.
int RowsToConvert(const AVPixFmtDescriptor& format, uint32_t rows)
{
    // With 4:2:0, log2_chroma_h is 1 and step is 2, so 45 rows become 46; with 4:4:4, step is 1
    // and the count stays.
    const int step = 1 << format.log2_chroma_h;
    return (int(rows) + step - 1) / step * step;
}

uint64_t AddValueToHash(uint64_t hash, int value)
{
    return AddToRowsHash(hash, reinterpret_cast<const uint8_t*>(&value), sizeof(value));
}

}  // namespace

uint64_t BandBytesHash(const AVFrame& frame, uint32_t rows)
{
    // The tags go in first: the same bytes under another matrix or range are other colours.
    uint64_t hash = AddValueToHash(RowsHashStart, frame.format);
    hash = AddValueToHash(hash, frame.colorspace);
    hash = AddValueToHash(hash, frame.color_range);
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    int rowBytes[4] = {0, 0, 0, 0};
    // For a format without a known layout the hash covers the tags alone. rowBytes is the
    // picture's own width in bytes, so the padding that linesize may add never reaches the hash.
    if (format == nullptr || av_image_fill_linesizes(rowBytes, AVPixelFormat(frame.format), frame.width) < 0)
        return hash;
    const int bandRows = std::min(int(rows), frame.height);
    for (int plane = 0; plane < 4 && frame.data[plane] != nullptr && rowBytes[plane] > 0; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        // Rounded up to match what Convert reads: 45 rows of 4:2:0 take 23 chroma rows, half of
        // the 46 rows converted. Planes 0 and 3, luma and alpha, have full height.
        const int planeRows = chroma ? AV_CEIL_RSHIFT(bandRows, format->log2_chroma_h) : bandRows;
        for (int y = 0; y < planeRows; ++y)
            hash = AddToRowsHash(hash, frame.data[plane] + ptrdiff_t(y) * frame.linesize[plane],
                                 size_t(rowBytes[plane]));
    }
    // The palette is a table, not picture rows, and is hashed whole: a changed entry recolours
    // pixels whose indices stayed the same.
    if ((format->flags & AV_PIX_FMT_FLAG_PAL) && frame.data[1] != nullptr)
        hash = AddToRowsHash(hash, frame.data[1], AVPALETTE_SIZE);
    return hash;
}

bool BandConverter::Prepare(const AVFrame& frame, int convertedRows, std::string* error)
{
    // Making a context is costly, so one is kept for as long as the frames look alike. The null
    // check also covers a failed earlier attempt, whatever the stored values say.
    if (scaler_ != nullptr && frame.width == width_ && convertedRows == rows_ && frame.format == format_ &&
        frame.colorspace == colorspace_ && frame.color_range == range_)
        return true;
    bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format = PlainTwin(AVPixelFormat(frame.format), &fullRange);
    scaler_.reset(sws_getContext(frame.width, convertedRows, format, frame.width, convertedRows, AV_PIX_FMT_RGB24,
                                 SWS_POINT, nullptr, nullptr, nullptr));
    if (scaler_ == nullptr) {
        *error = std::string("cannot convert its pixel format ") + av_get_pix_fmt_name(format) + " to RGB";
        return false;
    }
    // RGB comes through as it is; a YUV frame by its own matrix and range
    // where it names them, and by swscale's defaults (BT.601, limited range
    // but for the "yuvj" formats) where it does not.
    if (!(av_pix_fmt_desc_get(format)->flags & AV_PIX_FMT_FLAG_RGB)) {
        int *inverse = nullptr, *table = nullptr;
        int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
        // The call that sets the details takes them all at once, so the present ones are read
        // first and those not meant to change are handed back.
        sws_getColorspaceDetails(scaler_.get(), &inverse, &sourceRange, &table, &targetRange, &brightness,
                                 &contrast, &saturation);
        const int* matrix = inverse;
        if (frame.colorspace != AVCOL_SPC_UNSPECIFIED)
            matrix = sws_getCoefficients(frame.colorspace);
        // fullRange is also true for a "yuvj" format whose range is unspecified, so the range that
        // PlainTwin took out of the format is put back here. A frame tagged as limited gives 0.
        if (frame.color_range != AVCOL_RANGE_UNSPECIFIED || fullRange)
            sourceRange = fullRange;
        // The 1 asks for full-range output, black at 0 and white at 255.
        sws_setColorspaceDetails(scaler_.get(), matrix, sourceRange, table, 1, brightness, contrast, saturation);
    }
    width_ = frame.width;
    rows_ = convertedRows;
    format_ = frame.format;
    colorspace_ = frame.colorspace;
    range_ = frame.color_range;
    return true;
}

bool BandConverter::Convert(const AVFrame& frame, uint32_t rows, std::vector<Rgb>* pixels, std::string* error)
{
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    // A hardware frame's data pointers are handles of its device, not pixel bytes that swscale
    // could read.
    if (format == nullptr || (format->flags & AV_PIX_FMT_FLAG_HWACCEL)) {
        *error = "its frames are in no pixel format that can be read";
        return false;
    }
    const int convertedRows = RowsToConvert(*format, rows);
    // The rounded count is compared, since that many rows are read from the frame: a 45-row band
    // in 4:2:0 needs a height of 46.
    if (rows == 0 || convertedRows > frame.height) {
        *error = "a frame of " + std::to_string(frame.height) + " rows is smaller than the band";
        return false;
    }
    if (!Prepare(frame, convertedRows, error))
        return false;
    pixels->resize(size_t(frame.width) * size_t(convertedRows));
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(pixels->data()), nullptr, nullptr, nullptr};
    // Rows are packed without padding, which relies on Rgb being exactly three bytes.
    const int targetStride[4] = {frame.width * 3, 0, 0, 0};
    if (sws_scale(scaler_.get(), frame.data, frame.linesize, 0, convertedRows, target, targetStride) !=
        convertedRows) {
        *error = "a frame's rows could not be converted to RGB";
        return false;
    }
    // Drops the rows added by rounding, so 46 converted rows leave the 45 asked for. They are last
    // in the buffer, and the kept ones do not move.
    pixels->resize(size_t(frame.width) * rows);
    return true;
}
