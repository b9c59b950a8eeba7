/*
 * Writes small pixel arrays with writePng and checks the file read back, or the reason given and
 * the absence of a file when writing fails.
 */
#include <Display.h>

#include "PngImage.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

TEST(Snapshot, PngHoldsThePixelsOfTheGivenRowsOnly) {
    // 3 by 2 pixels in rows 5 apart: the padding must not show.
    std::vector<uint32_t> px = {0xFF0000, 0x00FF00, 0x0000FF, 0xDEAD, 0xBEEF,
                                0x123456, 0xFFFFFF, 0x000000, 0xDEAD, 0xBEEF};
    testsupport::TempDir sandbox("snapshot");
    std::string path = (sandbox / "snapshot.png").string();
    std::string why;
    // Width 3, height 2, row length 5: the second row starts at index 5, so the two filler values
    // ending each row must not reach the file.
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
    // The reason must name the path, so a user can tell which file failed.
    EXPECT_NE(why.find("nonexistent-dir"), std::string::npos) << why;
    testsupport::TempDir sandbox("snapshot");
    std::string path = (sandbox / "snapshot.png").string();
    // Zero and negative sizes are refused before a file appears at a path that could otherwise be
    // written.
    for (auto [w, h] : {std::pair{0, 2}, {2, 0}, {-1, 5}}) {
        why.clear();
        EXPECT_FALSE(display::writePng(path, px, w, h, 2, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_NE(::access(path.c_str(), F_OK), 0) << "a failed snapshot left a file";
    }
    EXPECT_FALSE(display::writePng(path, nullptr, 2, 2, 2, &why));
}
