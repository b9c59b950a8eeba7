/*
 * Checks rectangle arithmetic, shapes, lines, clipping, origins and offscreen worlds by reading
 * the resulting pixels straight from memory. The fixture hands its own vector to NewGWorldFromPtr,
 * so what the drawing calls write can be read there without a copy. SetUp notes the current port
 * before switching to the canvas, and TearDown switches back before disposing of it. Pen, colours,
 * clip and origin belong to the port, so a new canvas for each test keeps one test's settings out
 * of the next.
 */
#include <QDOffscreen.h>
#include <QuickDraw.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

// A port over a buffer we can read directly; pixel (x, y) is at (x, y) locally.
struct Canvas : ::testing::Test {
    static constexpr int W = 16, H = 12;
    std::vector<uint32_t> px = std::vector<uint32_t>(W * H, kWhite);
    // These start as null because googletest runs TearDown even after a failed ASSERT in SetUp,
    // when they may not have been set yet.
    GWorldPtr world = nullptr;
    CGrafPtr saved = nullptr;
    GDHandle savedDevice = nullptr;

    void SetUp() override {
        Rect r{0, 0, H, W};
        // The row length of W * 4 bytes leaves no padding, which is what lets `at` index with y *
        // W + x.
        ASSERT_EQ(NewGWorldFromPtr(&world, k32ARGBPixelFormat, &r, nil, nil, 0,
                                   reinterpret_cast<Ptr>(px.data()), W * 4),
                  noErr);
        GetGWorld(&saved, &savedDevice);
        SetGWorld(world, nil);
    }
    void TearDown() override {
        SetGWorld(saved, savedDevice);
        DisposeGWorld(world);
    }
    uint32_t at(int x, int y) const { return px[y * W + x]; }
    // Rows of the canvas as characters: '#' for `ink`, '.' for white, '?' otherwise.
    std::vector<std::string> picture(uint32_t ink) const {
        std::vector<std::string> rows;
        for (int y = 0; y < H; ++y) {
            std::string row;
            for (int x = 0; x < W; ++x)
                row += at(x, y) == ink ? '#' : at(x, y) == kWhite ? '.' : '?';
            rows.push_back(row);
        }
        return rows;
    }
};

// Components are 16 bits wide, so full red is 0xFFFF and reads back from the buffer as 0xFF.
void fore(unsigned short r, unsigned short g, unsigned short b) {
    RGBColor c{r, g, b};
    RGBForeColor(&c);
}

} // namespace

TEST(RectHelpers, Table) {
    // SetRect takes left, top, right, bottom, while a braced Rect lists top, left, bottom, right.
    Rect a, b, out;
    SetRect(&a, 0, 0, 10, 10);
    SetRect(&b, 5, 5, 20, 20);
    EXPECT_TRUE(SectRect(&a, &b, &out));
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.bottom, 10);
    SetRect(&b, 10, 0, 20, 10); // touching edges do not meet
    EXPECT_FALSE(SectRect(&a, &b, &out));
    EXPECT_TRUE(EmptyRect(&out));
    UnionRect(&a, &b, &out);
    EXPECT_EQ(out.right, 20);
    Rect empty{0, 0, 0, 0};
    UnionRect(&empty, &b, &out);
    EXPECT_TRUE(EqualRect(&out, &b));
    InsetRect(&a, 2, 3);
    EXPECT_EQ(a.left, 2);
    EXPECT_EQ(a.top, 3);
    EXPECT_EQ(a.right, 8);
    EXPECT_EQ(a.bottom, 7);
    OffsetRect(&a, -2, 1);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.bottom, 8);
    // The rectangle is now 6 wide and 4 high, so moving each side in by 4 makes the edges cross.
    InsetRect(&a, 4, 4); // inset past the middle: empty
    EXPECT_TRUE(EmptyRect(&a));
    Rect r{0, 0, 4, 4};
    // The left and top edges belong to the rectangle, the right and bottom edges do not: 3 is
    // inside a width of 4, and 4 is not.
    struct {
        short h, v;
        bool inside;
    } points[] = {{0, 0, true}, {3, 3, true}, {4, 3, false}, {3, 4, false}, {-1, 0, false}};
    for (auto& p : points)
        EXPECT_EQ(bool(PtInRect(Point{p.v, p.h}, &r)), p.inside) << p.h << "," << p.v;
}

TEST_F(Canvas, PaintFrameEraseAndClip) {
    fore(0xFFFF, 0, 0);
    Rect r{1, 1, 5, 6};
    FrameRect(&r);
    // This is `r` moved in by one on each side, so what lies between the two is the one-pixel
    // frame.
    Rect inner{2, 2, 4, 5};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool onRect = PtInRect(Point{short(y), short(x)}, &r);
            bool inside = PtInRect(Point{short(y), short(x)}, &inner);
            EXPECT_EQ(at(x, y), onRect && !inside ? kRed : kWhite) << x << "," << y;
        }
    Rect all{0, 0, H, W};
    Rect clip{0, 0, 3, 3};
    ClipRect(&clip);
    PaintRect(&all);
    EXPECT_EQ(at(2, 2), kRed);
    EXPECT_EQ(at(3, 2), kWhite);
    EXPECT_EQ(at(2, 3), kWhite);
    // The clip stays in force until replaced; without this the erase would reach only the 3 by 3
    // corner.
    ClipRect(&all);
    RGBColor grey{0x8080, 0x8080, 0x8080};
    RGBBackColor(&grey);
    EraseRect(&all);
    EXPECT_EQ(at(15, 11), 0x808080u);
}

TEST_F(Canvas, OriginMovesLocalCoordinates) {
    // Pane-local drawing: origin at (-4, -2) puts local (0, 0) at pixel (4, 2).
    SetOrigin(-4, -2);
    // The clip is given in local coordinates, so with the origin already moved it covers pixels
    // (4, 2) to (5, 3).
    Rect clip{0, 0, 2, 2};
    ClipRect(&clip);
    Rect r{0, 0, 10, 10};
    fore(0, 0, 0);
    PaintRect(&r);
    EXPECT_EQ(at(4, 2), kBlack);
    EXPECT_EQ(at(5, 3), kBlack);
    EXPECT_EQ(at(6, 2), kWhite);
    EXPECT_EQ(at(3, 2), kWhite);
    RGBColor c;
    GetCPixel(0, 0, &c);
    EXPECT_EQ(c.red, 0);
    // GetCPixel is local too: (-4, -2) is pixel (0, 0), which the clip kept white.
    GetCPixel(-4, -2, &c);
    EXPECT_EQ(c.red, 0xFFFF);
    GetCPixel(100, 100, &c); // outside the pixels: white
    EXPECT_EQ(c.green, 0xFFFF);
}

TEST_F(Canvas, LinesHangBelowRightOfThePen) {
    fore(0, 0, 0);
    MoveTo(1, 1);
    LineTo(4, 1);
    // A 2 by 2 pen going from (1, 4) to (1, 5) covers columns 1 and 2 and rows 4 to 6, so row 7
    // stays empty.
    PenSize(2, 2);
    MoveTo(1, 4);
    LineTo(1, 5);
    PenNormal();
    MoveTo(8, 0);
    LineTo(11, 3); // diagonal
    auto rows = picture(kBlack);
    EXPECT_EQ(rows[1].substr(0, 6), ".####.");
    EXPECT_EQ(rows[4].substr(0, 4), ".##.");
    EXPECT_EQ(rows[6].substr(0, 4), ".##.");
    EXPECT_EQ(rows[7].substr(0, 4), "....");
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(at(8 + i, i), kBlack);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 11);
    EXPECT_EQ(pen.v, 3);
}

TEST_F(Canvas, OvalsStayInsideTheirRectangle) {
    fore(0, 0, 0);
    // The oval fills the whole canvas: it must touch the middle of the left and top edges but
    // leave the corners white.
    Rect r{0, 0, 12, 16};
    PaintOval(&r);
    EXPECT_EQ(at(0, 0), kWhite);
    EXPECT_EQ(at(15, 11), kWhite);
    EXPECT_EQ(at(8, 6), kBlack);
    EXPECT_EQ(at(0, 6), kBlack);
    EXPECT_EQ(at(8, 0), kBlack);
    Rect small{2, 2, 10, 14};
    RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    EraseRoundRect(&small, 4, 4);
    EXPECT_EQ(at(8, 6), kWhite);
    EXPECT_EQ(at(2, 2), kBlack); // the corner stays
    EXPECT_EQ(at(2, 6), kWhite);
}

TEST(GWorld, OffscreenRoundTripAndRefusals) {
    GWorldPtr world = nullptr;
    Rect bounds{10, 20, 14, 25}; // a frame that does not start at (0, 0)
    ASSERT_EQ(NewGWorld(&world, 0, &bounds, nil, nil, 0), noErr);
    CGrafPtr savedPort;
    GDHandle savedDevice;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nil);
    RGBColor c;
    GetCPixel(20, 10, &c); // a new world is white
    EXPECT_EQ(c.red, 0xFFFF);
    RGBColor teal{0x0000, 0x8080, 0x8080};
    SetCPixel(24, 13, &teal);
    GetCPixel(24, 13, &c);
    EXPECT_EQ(c.green, 0x8080);
    EXPECT_EQ(c.blue, 0x8080);
    PixMapHandle pm = GetGWorldPixMap(world);
    EXPECT_TRUE(LockPixels(pm));
    EXPECT_EQ((*pm)->pixelSize, 32);
    auto* px = reinterpret_cast<uint32_t*>(GetPixBaseAddr(pm));
    // Local (24, 13) lies 4 columns and 3 rows from the bounds' corner (20, 10). The rows are 5
    // pixels long, so the index is 3 * 5 + 4 = 19.
    EXPECT_EQ(px[3 * 5 + 4], 0x008080u);
    UnlockPixels(pm);
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);

    Rect empty{0, 0, 0, 5};
    EXPECT_NE(NewGWorld(&world, 0, &empty, nil, nil, 0), noErr);
    // `world` still held the disposed pointer before the call, so this shows that a refusal resets
    // it.
    EXPECT_EQ(world, nullptr);
    EXPECT_EQ(NewGWorld(&world, 8, &bounds, nil, nil, 0), cDepthErr);
    Rect huge{0, 0, 30000, 30000}; // 3.6 GB of pixels
    EXPECT_EQ(NewGWorld(&world, 0, &huge, nil, nil, 0), memFullErr);
    EXPECT_EQ(world, nullptr);
}
