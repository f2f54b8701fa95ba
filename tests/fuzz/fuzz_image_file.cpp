// The image loading behind `k2vhost decode` (lib/cable/image_file.h), then
// the decoder (lib/cable/code_decoder.h) over what it loaded, on any bytes: a
// screenshot from another machine, cut short, or edited. The loader gives
// width x height pixels or names the format and what is wrong; the decoder
// reads any image it gave, on the screen and on the cable, and what it
// decodes, as a log writes it, reads back the same.
#include "cable/code_decoder.h"
#include "cable/image_file.h"
#include "reader_fuzz.h"

namespace {

// "PNG: ...", "BMP: ..." with something after the format, or the refusal of
// a file that is neither.
bool SaysWhatIsWrong(const std::string& error)
{
    const std::string beginnings[] = {"PNG: ", "BMP: ", "neither a PNG nor a BMP: "};
    for (const std::string& beginning : beginnings)
        if (error.compare(0, beginning.size(), beginning) == 0)
            return error.size() > beginning.size();
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RgbImage image;
    std::string error;
    if (!ReadRgbImage(InputText(data, size), &image, &error)) {
        Check(SaysWhatIsWrong(error), "a refusal that says nothing of the format or what is wrong", error);
        return 0;
    }
    Check(image.width > 0 && image.height > 0, "an image of no pixels");
    Check(image.pixels.size() == uint64_t(image.width) * image.height, "an image of other than width x height pixels");
    // As the screen is read, and as the cable is, where a band may be a code
    // scaled, read in pairs of rows that share chroma, or unreadable with the
    // factor it shows.
    for (BandPlace place : {OnTheScreen, OnTheCable}) {
        const Decoded decoded = DecodeBand(image.pixels.data(), image.width, image.height, place);
        Decoded again;
        Check(ReadDecodedText(DecodedText(decoded), &again) && SameDecoded(again, decoded) &&
                  DecodedText(again) == DecodedText(decoded),
              "a decoded band written as a log writes it reads otherwise", DecodedText(decoded));
    }
    return 0;
}
