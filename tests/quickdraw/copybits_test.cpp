#include <QDOffscreen.h>
#include <QuickDraw.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A source world of 4 by 2 pixels and a destination canvas, current port the canvas.
struct Transfer : ::testing::Test {
    static constexpr int W = 8, H = 6;
    std::vector<uint32_t> dst = std::vector<uint32_t>(W * H, 0x336699);
    GWorldPtr canvas = nullptr, source = nullptr;
    Rect srcBounds{0, 0, 2, 4};

    void SetUp() override {
        Rect r{0, 0, H, W};
        ASSERT_EQ(NewGWorldFromPtr(&canvas, k32ARGBPixelFormat, &r, nil, nil, 0,
                                   reinterpret_cast<Ptr>(dst.data()), W * 4),
                  noErr);
        ASSERT_EQ(NewGWorld(&source, 0, &srcBounds, nil, nil, 0), noErr);
        // Row 0: white, black, red, white; row 1: grey 0x808080, white, blue, black.
        const uint32_t pixels[] = {kWhite,   0x000000, 0xFF0000, kWhite,
                                   0x808080, kWhite,   0x0000FF, 0x000000};
        auto* p = reinterpret_cast<uint32_t*>(GetPixBaseAddr(GetGWorldPixMap(source)));
        std::copy(std::begin(pixels), std::end(pixels), p);
        SetGWorld(canvas, nil);
    }
    void TearDown() override {
        SetGWorld(nullptr, nil);
        DisposeGWorld(source);
        DisposeGWorld(canvas);
    }
    void copy(const Rect& to, short mode) {
        CopyBits(GetPortBitMapForCopyBits(source), GetPortBitMapForCopyBits(canvas), &srcBounds,
                 &to, mode, nil);
    }
    uint32_t at(int x, int y) const { return dst[y * W + x]; }
};

} // namespace

TEST_F(Transfer, ModesAtOneToOne) {
    struct Case {
        short mode;
        RGBColor back;
        uint32_t expect[8];
    } cases[] = {
        {srcCopy,
         {0xFFFF, 0xFFFF, 0xFFFF},
         {kWhite, 0x000000, 0xFF0000, kWhite, 0x808080, kWhite, 0x0000FF, 0x000000}},
        // srcOr with a black pen: white lets the destination through, black wins, colours
        // darken what lies under them.
        {srcOr,
         {0xFFFF, 0xFFFF, 0xFFFF},
         {0x336699, 0x000000, 0x330000, 0x336699, 0x1A334D, 0x336699, 0x000099, 0x000000}},
        // transparent: exactly the background colour is left out.
        {transparent,
         {0xFFFF, 0xFFFF, 0xFFFF},
         {0x336699, 0x000000, 0xFF0000, 0x336699, 0x808080, 0x336699, 0x0000FF, 0x000000}},
        {transparent,
         {0x8080, 0x8080, 0x8080},
         {kWhite, 0x000000, 0xFF0000, kWhite, 0x336699, kWhite, 0x0000FF, 0x000000}},
    };
    for (const Case& c : cases) {
        std::fill(dst.begin(), dst.end(), 0x336699);
        RGBBackColor(&c.back);
        Rect to{1, 2, 3, 6};
        copy(to, c.mode);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(at(2 + i % 4, 1 + i / 4), c.expect[i]) << "mode " << c.mode << " pixel " << i;
        EXPECT_EQ(at(1, 1), 0x336699u); // nothing outside the destination rectangle
        EXPECT_EQ(at(6, 2), 0x336699u);
    }
}

TEST_F(Transfer, ScalesAndClips) {
    // Twice the size: every source pixel becomes a 2 by 2 block.
    Rect to{0, 0, 4, 8};
    copy(to, srcCopy);
    EXPECT_EQ(at(0, 0), kWhite);
    EXPECT_EQ(at(3, 1), 0x000000u);
    EXPECT_EQ(at(4, 2), 0x0000FFu);
    EXPECT_EQ(at(7, 3), 0x000000u);
    EXPECT_EQ(at(0, 4), 0x336699u);

    // Half the size on a clipped, offset port: only the clip is written.
    std::fill(dst.begin(), dst.end(), 0x336699);
    SetOrigin(-2, -2); // local (0, 0) is pixel (2, 2)
    Rect clip{0, 0, 1, 1};
    ClipRect(&clip);
    Rect half{0, 0, 1, 2};
    copy(half, srcCopy);
    EXPECT_EQ(at(2, 2), kWhite);
    EXPECT_EQ(at(3, 2), 0x336699u); // clipped away
    // A destination rectangle past the pixels writes nothing out of bounds.
    Rect far{-100, -100, 300, 300};
    ClipRect(&far);
    copy(far, srcCopy);
    SUCCEED();
}

TEST_F(Transfer, OneBitSourcePaintsForeground) {
    // Two rows of a 1-bit bitmap, 8 pixels wide, rowBytes 2.
    uint8_t bits[] = {0b10100000, 0, 0b01000000, 0};
    BitMap bm{reinterpret_cast<Ptr>(bits), 2, Rect{0, 0, 2, 3}};
    RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    Rect to{0, 0, 2, 3};
    CopyBits(&bm, GetPortBitMapForCopyBits(canvas), &bm.bounds, &to, srcOr, nil);
    EXPECT_EQ(at(0, 0), 0xFF0000u);
    EXPECT_EQ(at(1, 0), 0x336699u);
    EXPECT_EQ(at(2, 0), 0xFF0000u);
    EXPECT_EQ(at(1, 1), 0xFF0000u);
    CopyBits(&bm, GetPortBitMapForCopyBits(canvas), &bm.bounds, &to, srcCopy, nil);
    EXPECT_EQ(at(1, 0), kWhite); // the background colour
}

TEST_F(Transfer, OverlappingCopyWithinOnePortScrolls) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            dst[size_t(y * W + x)] = uint32_t(y * 16 + x);
    // Down and right by one: every pixel must come from the picture before the copy.
    Rect from{0, 0, H - 1, W - 1}, to{1, 1, H, W};
    const BitMap* bits = GetPortBitMapForCopyBits(canvas);
    CopyBits(bits, bits, &from, &to, srcCopy, nil);
    for (int y = 1; y < H; ++y)
        for (int x = 1; x < W; ++x)
            ASSERT_EQ(at(x, y), uint32_t((y - 1) * 16 + x - 1)) << x << "," << y;
    EXPECT_EQ(at(0, 0), 0u);
}
