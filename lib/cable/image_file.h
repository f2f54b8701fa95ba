#pragma once
// Screenshots as the equipment's side reads them: PNG or BMP, any depth that
// the image library reads (16-bit BMP included), as rows of 8-bit RGB.
#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"

struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Rgb> pixels;  // top row first
};

// The image a file's bytes hold; false, with what is wrong, when they are no
// PNG or BMP this reads.
bool ReadRgbImage(const std::string& bytes, RgbImage* image, std::string* error);
// The same of a file; the message begins with its path.
bool LoadRgbImage(const std::string& path, RgbImage* image, std::string* error);

// Writes 8-bit RGB rows as a PNG.
bool SavePng(const std::string& path, const RgbImage& image);
