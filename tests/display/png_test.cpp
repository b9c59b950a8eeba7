#include <Display.h>

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

Image readPng(const std::string& path) {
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

std::string tempPath() {
    char name[] = "/tmp/snapshotXXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0)
        ::close(fd);
    return name;
}

} // namespace

TEST(Snapshot, PngHoldsThePixelsOfTheGivenRowsOnly) {
    // 3 by 2 pixels in rows 5 apart: the padding must not show.
    std::vector<uint32_t> px = {0xFF0000, 0x00FF00, 0x0000FF, 0xDEAD, 0xBEEF,
                                0x123456, 0xFFFFFF, 0x000000, 0xDEAD, 0xBEEF};
    std::string path = tempPath();
    std::string why;
    ASSERT_TRUE(display::writePng(path, px.data(), 3, 2, 5, &why)) << why;
    Image img = readPng(path);
    std::remove(path.c_str());
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(img.pixels,
              (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000}));
}

TEST(Snapshot, FailuresSayWhyAndLeaveNoFile) {
    uint32_t px[4] = {};
    std::string why;
    EXPECT_FALSE(display::writePng("/nonexistent-dir/x.png", px, 2, 2, 2, &why));
    EXPECT_NE(why.find("nonexistent-dir"), std::string::npos) << why;
    std::string path = tempPath();
    std::remove(path.c_str());
    for (auto [w, h] : {std::pair{0, 2}, {2, 0}, {-1, 5}}) {
        why.clear();
        EXPECT_FALSE(display::writePng(path, px, w, h, 2, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_NE(::access(path.c_str(), F_OK), 0) << "a failed snapshot left a file";
    }
    EXPECT_FALSE(display::writePng(path, nullptr, 2, 2, 2, &why));
}
