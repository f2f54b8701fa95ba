#pragma once
// The band's rows of a decoded frame as colours. Only those rows are
// converted, by libswscale, with the frame's own colour matrix and range,
// and nothing is scaled: a code's rows and colour changes stay where the
// cable had them. Chroma is taken from its nearest sample, never blended
// with the next rows', so a 4:2:0 frame's pairs of rows keep their colour.
#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"
#include "cable/ffmpeg/av_holders.h"

// A hash of the bytes the band's colours come from: each plane's rows that
// the band's rows take their samples from (a subsampled chroma plane's
// fewer), the palette of a paletted format, and the format, matrix and range
// the frame is tagged with. Equal hashes, equal colours: a frame's band
// needs converting only when its hash changes. Hashed as every screen source
// hashes its rows (screen_source.h).
uint64_t BandBytesHash(const AVFrame& frame, uint32_t rows);

class BandConverter {
public:
    // The frame's top `rows` rows, its width each, top row first. False,
    // with the reason, when the frame's format cannot be converted.
    bool Convert(const AVFrame& frame, uint32_t rows, std::vector<Rgb>* pixels, std::string* error);

private:
    bool Prepare(const AVFrame& frame, int convertedRows, std::string* error);

    ScalerHolder scaler_;
    // What the scaler was made for.
    int width_ = 0, rows_ = 0, format_ = -1, colorspace_ = -1, range_ = -1;
};
