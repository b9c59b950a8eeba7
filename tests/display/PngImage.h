// Reads a PNG back into 0x00RRGGBB pixels, for tests that check what was written.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// An empty image when the file cannot be read as a PNG.
inline Image readPng(const std::string& path) {
    Image img;
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str()))
        return img;
    p.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buf(PNG_IMAGE_SIZE(p));
    if (!png_image_finish_read(&p, nullptr, buf.data(), 0, nullptr))
        return img;
    img.width = int(p.width);
    img.height = int(p.height);
    for (size_t i = 0; i + 2 < buf.size(); i += 3)
        img.pixels.push_back(uint32_t(buf[i]) << 16 | uint32_t(buf[i + 1]) << 8 | buf[i + 2]);
    return img;
}
