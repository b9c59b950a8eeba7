/*
 * Draws and measures text in a small offscreen world, then checks its pixels, the pen and the
 * widths. SetUp makes the world the current port with the plain 12-point system font, so each test
 * begins from the same settings. Drawing goes to the current port, and ink() reads the result
 * straight from the world's memory. TearDown switches away from the world before disposing of it,
 * so that the current port is not one that is gone.
 */
#include <Fonts.h>
#include <QDOffscreen.h>
#include <QuickDraw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A Pascal string from C text.
struct P {
    Str255 s;
    // The text may have at most 255 bytes: the length is a single byte, and s has room for no more
    // behind it.
    explicit P(const char* text) {
        size_t n = std::strlen(text);
        s[0] = static_cast<unsigned char>(n);
        std::memcpy(s + 1, text, n);
    }
};

struct Text : ::testing::Test {
    static constexpr int W = 120, H = 40;
    GWorldPtr world = nullptr;

    void SetUp() override {
        Rect r{0, 0, H, W};
        ASSERT_EQ(NewGWorld(&world, 0, &r, nil, nil, 0), noErr);
        SetGWorld(world, nil);
        TextFont(systemFont);
        TextSize(12);
        TextFace(normal);
    }
    void TearDown() override {
        SetGWorld(nullptr, nil);
        DisposeGWorld(world);
    }
    const uint32_t* px() const {
        return reinterpret_cast<const uint32_t*>(GetPixBaseAddr(GetGWorldPixMap(world)));
    }
    // The columns and rows that text touched, and how many grey levels it used.
    struct Ink {
        // The bounds start inside out, so the first inked pixel sets all four; with nothing drawn,
        // right stays -1.
        int left = W, right = -1, top = H, bottom = -1, partial = 0;
    };
    Ink ink() const {
        Ink k;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Rows must follow each other without padding: pixel (10, 20) is entry 20 * 120 +
                // 10 = 2410.
                uint32_t p = px()[y * W + x];
                if (p == 0xFFFFFF)
                    continue;
                k.left = std::min(k.left, x);
                k.right = std::max(k.right, x);
                k.top = std::min(k.top, y);
                k.bottom = std::max(k.bottom, y);
                // For black text on white, a value that is neither white nor 0 is a partly covered
                // edge.
                if (p != 0)
                    ++k.partial;
            }
        return k;
    }
};

} // namespace

TEST_F(Text, DrawsAntiAliasedFromThePenAndAdvancesIt) {
    MoveTo(10, 20);
    DrawString(P("Hello").s);
    Ink k = ink();
    ASSERT_GE(k.right, 0) << "nothing drawn";
    EXPECT_GE(k.left, 10);
    EXPECT_LE(k.bottom, 20 + 3); // "Hello" has no descenders
    EXPECT_GE(k.top, 20 - 12);
    EXPECT_GT(k.partial, 0) << "edges should be anti-aliased";
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 10 + StringWidth(P("Hello").s));
    EXPECT_EQ(pen.v, 20);
    EXPECT_LE(k.right, pen.h + 1);
}

TEST_F(Text, MeasuresBySizeFaceAndMacRoman) {
    short w12 = StringWidth(P("Wizard").s);
    EXPECT_GT(w12, 20);
    EXPECT_EQ(TextWidth("xWizardx", 1, 6), w12);
    TextSize(24);
    // Half as much again rather than double leaves room for rounding: a width of 40 must grow
    // beyond 60.
    EXPECT_GT(StringWidth(P("Wizard").s), w12 * 3 / 2);
    TextSize(12);
    TextFace(bold);
    EXPECT_GT(StringWidth(P("Wizard").s), w12); // DejaVu Sans Bold is wider
    TextFace(normal);
    // 0x8A is MacRoman a-umlaut: as wide as an 'a'.
    EXPECT_EQ(CharWidth(0x8A), CharWidth('a'));
    FontInfo info;
    GetFontInfo(&info);
    EXPECT_GE(info.ascent, 9);
    EXPECT_LE(info.ascent, 14);
    EXPECT_GE(info.descent, 2);
    EXPECT_GE(info.widMax, CharWidth('W'));
    EXPECT_EQ(StringWidth(P("").s), 0);
    EXPECT_EQ(TextWidth("abc", 0, -1), 0);
}

TEST_F(Text, ClipsAndColours) {
    Rect clip{0, 0, H, 30};
    ClipRect(&clip);
    RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    MoveTo(20, 20);
    DrawString(P("WWWWWWWW").s);
    Ink k = ink();
    // The clip's right edge, 30, is exclusive, so column 29 is the last that may change.
    EXPECT_LE(k.right, 29);
    bool sawRed = false;
    for (int i = 0; i < W * H; ++i)
        sawRed |= px()[i] == 0xFF0000;
    EXPECT_TRUE(sawRed);
    // Far outside the pixels: nothing happens, nothing breaks.
    MoveTo(-30000, 30000);
    DrawString(P("WWW").s);
}
