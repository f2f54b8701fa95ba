#include "cable/image_file.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <string.h>

static_assert(sizeof(Rgb) == 3, "Rgb rows are packed as the image library packs them");

bool LoadRgbImage(const std::string& path, RgbImage* image, std::string* error)
{
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (pixels == nullptr) {
        *error = path + ": " + stbi_failure_reason();
        return false;
    }
    image->width = static_cast<uint32_t>(width);
    image->height = static_cast<uint32_t>(height);
    image->pixels.resize(size_t(width) * size_t(height));
    memcpy(image->pixels.data(), pixels, image->pixels.size() * sizeof(Rgb));
    stbi_image_free(pixels);
    return true;
}

bool SavePng(const std::string& path, const RgbImage& image)
{
    return stbi_write_png(path.c_str(), int(image.width), int(image.height), 3, image.pixels.data(),
                          int(image.width * sizeof(Rgb))) != 0;
}
