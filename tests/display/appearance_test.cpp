// The controls' look, drawn into an off-screen world.
#include <QDOffscreen.h>
#include <QuickDraw.h>
#include <UAppearance.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace UAppearance;

namespace {

// Gives each test a fresh 240 by 120 offscreen world and makes it the current port. The helpers
// read and write the memory of world_ directly, whatever port is current, so a test that draws
// into a world of its own has to read that world's pixels itself.
class AppearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Rect r{0, 0, 120, 240};
        // A Rect lists top, left, bottom, right, so this is 120 rows of 240 pixels. The loops in
        // clear and snapshot rely on those two numbers. If the assertion fails, GoogleTest skips
        // the test body but still runs TearDown.
        ASSERT_EQ(NewGWorld(&world_, 32, &r, nullptr, nullptr, 0), noErr);
        // The old port has to be read before the switch, because TearDown returns to it.
        GetGWorld(&savedPort_, &savedDevice_);
        SetGWorld(world_, nullptr);
    }
    void TearDown() override {
        // Switch away first: disposing of the world while it is current would leave the current
        // port pointing at freed memory.
        SetGWorld(savedPort_, savedDevice_);
        DisposeGWorld(world_);
    }
    uint32_t* pixels() {
        return reinterpret_cast<uint32_t*>(GetPixBaseAddr(GetGWorldPixMap(world_)));
    }
    // The distance between rows in pixels, at four bytes a pixel. It comes from the pixmap because
    // rows may be padded beyond 240.
    long rowPixels() { return (*GetGWorldPixMap(world_))->pixelRowBytes / 4; }
    // The top byte is masked off, so comparisons see only red, green and blue. Arguments are
    // horizontal first, the reverse of Point and Rect.
    uint32_t at(int h, int v) { return pixels()[v * rowPixels() + h] & 0xFFFFFF; }
    // Stores straight into memory, so neither the clip nor the port's colours affect it. Pixels
    // outside a clip are repainted too.
    void clear(uint32_t color) {
        for (int v = 0; v < 120; ++v)
            for (int h = 0; h < 240; ++h)
                pixels()[v * rowPixels() + h] = color;
    }
    // Distinct colours inside r.
    size_t colours(const Rect& r) {
        std::set<uint32_t> s;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h)
                s.insert(at(h, v));
        return s.size();
    }
    // Copies row by row without any padding, so two snapshots compare equal exactly when the
    // visible pixels do.
    std::vector<uint32_t> snapshot() {
        std::vector<uint32_t> out;
        for (int v = 0; v < 120; ++v)
            for (int h = 0; h < 240; ++h)
                out.push_back(at(h, v));
        return out;
    }

    GWorldPtr world_ = nullptr;
    CGrafPtr savedPort_ = nullptr;
    GDHandle savedDevice_ = nullptr;
};

const std::vector<std::string_view> kTabs = {"Status", "System", "Config"};

// Wraps drawing calls with different argument lists in one signature, so a single loop can run
// them with a chosen frame and state. The name goes into the failure trace.
struct Drawer {
    const char* name;
    std::function<void(const Rect&, UInt16)> draw;
};

// Arguments other than frame and state are fixed here. The default button adds kStateDefault to
// the state it is given; menu, focus ring and note icon take no state and ignore it.
const Drawer kDrawers[] = {
    {"background", [](const Rect& r, UInt16 s) { DrawWindowBackground(r, s); }},
    {"push button", [](const Rect& r, UInt16 s) { DrawPushButton(r, "Retrain", s); }},
    {"default button",
     [](const Rect& r, UInt16 s) { DrawPushButton(r, "Next", s | kStateDefault); }},
    {"radio on", [](const Rect& r, UInt16 s) { DrawRadioButton(r, "Restart now", true, s); }},
    {"radio off", [](const Rect& r, UInt16 s) { DrawRadioButton(r, "Later", false, s); }},
    {"tabs", [](const Rect& r, UInt16 s) { DrawTabs(r, kTabs, 2, 0, s); }},
    {"group box", [](const Rect& r, UInt16 s) { DrawGroupBox(r, "Line", s); }},
    {"static text",
     [](const Rect& r, UInt16 s) { DrawStaticText(r, "Showtime\rG.DMT 8000 kbit/s", {}, s); }},
    {"edit field", [](const Rect& r, UInt16 s) { DrawEditField(r, "8.35", 0, 2, true, s); }},
    {"text view",
     [](const Rect& r, UInt16 s) { DrawTextView(r, "Licence terms\rline two", 4, {}, s); }},
    {"scroll bar", [](const Rect& r, UInt16 s) { DrawScrollBar(r, 30, 50, 200, kPartNone, s); }},
    {"menu bar",
     [](const Rect& r, UInt16 s) {
         DrawMenuBar(r, {"\x14", "File", "Edit"}, 2, s);
     }},
    {"menu",
     [](const Rect& r, UInt16) {
         DrawMenu(r, {{"About", 0, true}, {"", 0, true}, {"Quit", 'q', true}}, 1);
     }},
    {"focus ring",
     [](const Rect& r, UInt16) {
         // Inset by 20 so that the ring falls within the clip of the first test: the frame 10, 20,
         // 110, 210 becomes 30, 40, 90, 190, inside 20, 30, 100, 200. The casts are needed because
         // the sums are int and braces refuse narrowing.
         DrawFocusRing(Rect{SInt16(r.top + 20), SInt16(r.left + 20), SInt16(r.bottom - 20),
                            SInt16(r.right - 20)});
     }},
    {"note icon", [](const Rect& r, UInt16) { DrawNoteIcon(r); }},
};

} // namespace

// Sets recognisable values for colour, text size, face, pen and clip, draws one control, then
// looks for changed pixels outside the clip and changed values in the port. A drawer that alters
// the port has to put it back.
TEST_F(AppearanceTest, EveryControlDrawsInsideTheClipAndKeepsThePortState) {
    const Rect clip{20, 30, 100, 200};
    for (const Drawer& d : kDrawers) {
        SCOPED_TRACE(d.name);
        // Repainted for each drawer, and past the clip left by the previous round, so a stray
        // pixel is blamed on the control that drew it.
        clear(0x123456);
        ClipRect(&clip);
        RGBColor red{0xFFFF, 0, 0};
        RGBForeColor(&red);
        TextSize(9);
        TextFace(italic);
        MoveTo(7, 8);
        // The frame runs past the clip on every side.
        d.draw(Rect{10, 20, 110, 210}, kStateNormal);
        for (int v = 0; v < 120; ++v)
            for (int h = 0; h < 240; ++h)
                if (v < clip.top || v >= clip.bottom || h < clip.left || h >= clip.right) {
                    // A fatal assertion, so a large spill reports its first pixel instead of
                    // thousands. It also ends the test, leaving the later drawers unrun.
                    ASSERT_EQ(at(h, v), 0x123456u) << "drawn outside the clip at " << h << "," << v;
                }
        // Without this check a control that draws nothing would pass the clip test.
        bool drawn = false;
        for (int v = clip.top; v < clip.bottom; ++v)
            for (int h = clip.left; h < clip.right; ++h)
                drawn = drawn || at(h, v) != 0x123456u;
        EXPECT_TRUE(drawn) << "nothing drawn";
        RGBColor fore;
        GetForeColor(&fore);
        EXPECT_EQ(fore.red, 0xFFFF);
        EXPECT_EQ(fore.green, 0);
        GrafPtr port;
        GetPort(&port);
        EXPECT_EQ(port->txSize, 9);
        EXPECT_EQ(port->txFace, italic);
        Point pen;
        GetPen(&pen);
        EXPECT_EQ(pen.h, 7);
        EXPECT_EQ(pen.v, 8);
        // Compares the bounding box of the clip region, which is enough for the rectangular clip
        // set above.
        Rect now = (*port->clipRgn)->rgnBBox;
        EXPECT_TRUE(EqualRect(&now, &clip));
    }
}

TEST_F(AppearanceTest, StatesLookDifferent) {
    const Rect frame{10, 10, 30, 110};
    // Every look starts from the same grey, so two snapshots can differ only through what was
    // drawn.
    auto look = [&](std::function<void()> draw) {
        clear(0xECECEC);
        draw();
        return snapshot();
    };
    struct Case {
        const char* name;
        std::function<void(UInt16)> draw;
        // Static text sets this to false and skips the focus comparison; the other rows keep the
        // default.
        bool takesFocus = true;
    } cases[] = {
        {"push button", [&](UInt16 s) { DrawPushButton(frame, "OK", s); }},
        {"radio", [&](UInt16 s) { DrawRadioButton(frame, "Yes", true, s); }},
        {"tabs",
         [&](UInt16 s) {
             // Tabs get a larger frame, 90 by 220, since the shared strip is only 20 high and must
             // hold both tabs and panel here.
             DrawTabs(Rect{10, 10, 100, 230}, kTabs, 1, 0, s);
         }},
        {"edit field", [&](UInt16 s) { DrawEditField(frame, "abc", 3, 3, true, s); }},
        {"static text", [&](UInt16 s) { DrawStaticText(frame, "abc", {}, s); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto normal = look([&] { c.draw(kStateNormal); });
        EXPECT_NE(normal, look([&] { c.draw(kStateDisabled); })) << "disabled looks enabled";
        if (c.takesFocus) {
            EXPECT_NE(normal, look([&] { c.draw(kStateFocused); })) << "focus not visible";
        }
    }
    auto normal = look([&] { DrawPushButton(frame, "OK", kStateNormal); });
    EXPECT_NE(normal, look([&] { DrawPushButton(frame, "OK", kStatePressed); }));
    // The default button wears the accent colour; disabled or in a background window not.
    auto blue = [&](UInt16 s) {
        look([&] { DrawPushButton(frame, "OK", s); });
        uint32_t p = at(20, 14);
        return int(p & 0xFF) - int(p >> 16) > 100;
    };
    EXPECT_TRUE(blue(kStateDefault));
    // The default bit stays set here and below, so these lines prove that the other bit overrides
    // the accent.
    EXPECT_FALSE(blue(kStateDefault | kStateDisabled));
    EXPECT_FALSE(blue(kStateDefault | kStateInactive));
    EXPECT_FALSE(blue(kStateNormal));
}

// Feeds the centre of each rectangle back into the matching hit test, which must return the number
// the rectangle was asked for. Numbers start at 1, and 0 means nothing was hit.
TEST_F(AppearanceTest, HitTestingMatchesTheDrawing) {
    const Rect frame{0, 0, 100, 240};
    for (SInt32 i = 1; i <= 3; ++i) {
        Rect t = TabRect(frame, kTabs, i);
        ASSERT_FALSE(EmptyRect(&t)) << i;
        // Point takes the vertical coordinate first, hence top and bottom before left and right.
        EXPECT_EQ(TabAt(frame, kTabs,
                        Point{SInt16((t.top + t.bottom) / 2), SInt16((t.left + t.right) / 2)}),
                  i);
        if (i > 1) {
            // The right edge of a Rect is exclusive, so equal edges mean neighbours touch with
            // neither gap nor overlap.
            EXPECT_EQ(TabRect(frame, kTabs, i - 1).right, t.left);
        }
    }
    EXPECT_EQ(TabAt(frame, kTabs, Point{80, 120}), 0); // the panel, not a tab
    // A number past the last tab gives an empty rectangle rather than a failure.
    Rect none = TabRect(frame, kTabs, 4);
    EXPECT_TRUE(EmptyRect(&none));
    Rect content = TabsContentRect(frame);
    EXPECT_GE(content.top, TabRect(frame, kTabs, 1).bottom);

    // Many long titles still fit the control, side by side.
    std::vector<std::string_view> many(12, "A rather long tab title");
    for (SInt32 i = 1; i <= 12; ++i) {
        Rect t = TabRect(frame, many, i);
        EXPECT_GE(t.left, frame.left);
        EXPECT_LE(t.right, frame.right);
    }

    std::vector<std::string_view> menus = {"\x14", "File", "Edit"};
    Rect bar{0, 0, kMenuBarHeight, 240};
    for (SInt32 i = 1; i <= 3; ++i) {
        Rect t = MenuTitleRect(bar, menus, i);
        EXPECT_EQ(MenuTitleAt(bar, menus, Point{10, SInt16((t.left + t.right) / 2)}), i);
    }
    // Near the right end, beyond the three short titles, the bar itself answers 0.
    EXPECT_EQ(MenuTitleAt(bar, menus, Point{10, 230}), 0);
    std::vector<MenuItem> items = {{"About", 0, true}, {"", 0, true}, {"Quit", 'q', true}};
    // Probes at three heights: 10 below the top is the first item, 28 below is the separator and
    // gives 0, and 10 above the bottom is the third. The separator still takes a number, so Quit
    // is 3 and not 2.
    Rect m = MenuFrame(Point{20, 10}, items);
    EXPECT_EQ(MenuItemAt(m, items, Point{SInt16(m.top + 10), SInt16(m.left + 20)}), 1);
    EXPECT_EQ(MenuItemAt(m, items, Point{SInt16(m.bottom - 10), SInt16(m.left + 20)}), 3);
    EXPECT_EQ(MenuItemAt(m, items, Point{SInt16(m.top + 28), SInt16(m.left + 20)}), 0); // separator
}

// The three numbers after the bar are the value, the amount visible and the whole. With 100 of 400
// visible the value runs from 0 to 300, which is where the expected drag limits come from.
TEST_F(AppearanceTest, ScrollBarPartsAndDragging) {
    const Rect bar{0, 0, 200, kScrollBarWidth}; // vertical, 200 high
    struct Case {
        SInt16 v;
        ScrollBarPart part;
    } cases[] = {{3, kPartUpArrow}, {196, kPartDownArrow}, {20, kPartThumb}, {150, kPartPageDown}};
    for (const Case& c : cases)
        EXPECT_EQ(ScrollBarPartAt(bar, 0, 100, 400, Point{c.v, 7}), c.part) << c.v;
    // The same point that hit the thumb at value 0 lies above it at 300, because the thumb has
    // moved to the far end of its track.
    EXPECT_EQ(ScrollBarPartAt(bar, 300, 100, 400, Point{20, 7}), kPartPageUp);
    EXPECT_EQ(ScrollBarPartAt(bar, 0, 100, 400, Point{20, 40}), kPartNone); // outside
    EXPECT_EQ(ScrollBarPartAt(bar, 0, 400, 100, Point{100, 7}), kPartNone); // all visible

    // This point lies in the thumb, and drags are measured from it: no movement keeps the value,
    // while far overshoots stop at 300 and 0.
    Point from{20, 7};
    EXPECT_EQ(ScrollBarDragValue(bar, 0, 100, 400, from, Point{20, 7}), 0);
    EXPECT_EQ(ScrollBarDragValue(bar, 0, 100, 400, from, Point{1000, 7}), 300);
    EXPECT_EQ(ScrollBarDragValue(bar, 0, 100, 400, from, Point{-1000, 7}), 0);
    // The exact value for 60 pixels of travel depends on the thumb's length, so only a place
    // strictly between the ends is required.
    SInt32 mid = ScrollBarDragValue(bar, 0, 100, 400, from, Point{80, 7});
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 300);
    // When 400 are visible of 100 there is nothing to scroll, so even a starting value of 50 gives
    // 0.
    EXPECT_EQ(ScrollBarDragValue(bar, 50, 400, 100, from, Point{80, 7}), 0);
}

TEST_F(AppearanceTest, TextWrapsAndScrolls) {
    TextStyle style;
    SInt16 line = LineHeight(style);
    ASSERT_GT(line, 8);
    // Heights are compared with that of a single line, so any margin the view adds cancels out.
    SInt32 one = TextViewHeight(200, "short", style);
    EXPECT_EQ(TextViewHeight(200, "short\rsecond\rthird", style), one + 2 * line);
    // Builds eight words of four letters, each followed by a space. Each replacement keeps the
    // length at 40, so the loop's bound holds.
    std::string para(40, ' ');
    for (size_t i = 0; i < para.size(); i += 5)
        para.replace(i, 4, "word");
    EXPECT_GT(TextViewHeight(60, para, style), one + line) << "a long paragraph does not wrap";
    // One word wider than the view breaks inside the word, and ends.
    std::string word(3000, 'x');
    EXPECT_GT(TextViewHeight(40, word, style), 10 * line);

    // Scrolling moves the text up by as many pixels.
    const Rect view{0, 0, 120, 200};
    clear(0);
    // Scrolling by exactly one line must give the same picture as the text without its first line.
    // Any remnant of "first" at the top edge would make the snapshots differ.
    DrawTextView(view, "first\rsecond\rthird\rfourth", 0, style, kStateNormal);
    auto top = snapshot();
    clear(0);
    DrawTextView(view, "first\rsecond\rthird\rfourth", line, style, kStateNormal);
    auto scrolled = snapshot();
    clear(0);
    DrawTextView(view, "second\rthird\rfourth", 0, style, kStateNormal);
    EXPECT_EQ(scrolled, snapshot());
    // Rules out the trivial match in which scrolling changes nothing.
    EXPECT_NE(top, scrolled);
}

// Frames far past the port, inverted frames and odd arguments: whatever is drawn stays
// inside the clip, and nothing is written outside the port's pixels. The port lies inside
// a larger buffer whose margin must keep its colour, so a spill shows in every build, not
// only under AddressSanitizer.
TEST_F(AppearanceTest, ExtremeFramesNeitherCrashNorSpill) {
    // A buffer row is 240 + 2 * 16 = 272 pixels, and there are 152 rows.
    constexpr int kMargin = 16, kWidth = 240, kHeight = 120, kRow = kWidth + 2 * kMargin;
    constexpr uint32_t kPaper = 0x00FF00;
    // The world draws into this memory without owning it, so the buffer must live until the world
    // is disposed of.
    std::vector<uint32_t> buffer(size_t(kRow) * (kHeight + 2 * kMargin));
    const Rect bounds{0, 0, kHeight, kWidth};
    GWorldPtr guarded = nullptr;
    // The port's origin is 16 rows down and 16 pixels in, at index 16 * 272 + 16 = 4368. Its row
    // length is that of the whole buffer, so side margins lie between the port's rows and catch
    // horizontal overruns.
    ASSERT_EQ(NewGWorldFromPtr(&guarded, k32ARGBPixelFormat, &bounds, nullptr, nullptr, 0,
                               reinterpret_cast<Ptr>(buffer.data() + kMargin * kRow + kMargin),
                               kRow * 4),
              noErr);
    SetGWorld(guarded, nullptr);
    const Rect clip{20, 30, 100, 200};
    // Draws on fresh paper, clipped; then every pixel of the buffer outside the clip (port
    // coordinates, margin included) must still be paper.
    auto check = [&](const char* what, const std::function<void()>& draw) {
        SCOPED_TRACE(what);
        std::fill(buffer.begin(), buffer.end(), kPaper);
        ClipRect(&clip);
        draw();
        for (int v = -kMargin; v < kHeight + kMargin; ++v)
            for (int h = -kMargin; h < kWidth + kMargin; ++h) {
                bool in = v >= clip.top && v < clip.bottom && h >= clip.left && h < clip.right;
                // Shifts port coordinates by the margin: the corner at -16, -16 is index 0.
                uint32_t p = buffer[size_t(v + kMargin) * kRow + size_t(h + kMargin)] & 0xFFFFFF;
                if (!in && p != kPaper) {
                    ADD_FAILURE() << "drawn outside the clip at " << h << "," << v;
                    // Leaves only the lambda, so a spill gives one message and the remaining
                    // drawers still run.
                    return;
                }
            }
    };
    // Covers the full range of a 16-bit coordinate. Its width, 65535, does not fit in 16 bits, so
    // sizes have to be computed in a wider type.
    const Rect huge{-32768, -32768, 32767, 32767};
    const Rect inverted{100, 100, 10, 10};
    for (const Drawer& d : kDrawers) {
        SCOPED_TRACE(d.name);
        check("huge", [&] { d.draw(huge, kStateFocused); });
        check("inverted", [&] { d.draw(inverted, kStateNormal); });
    }
    // Out-of-range selections, values and tab numbers, on frames across the clip's edge
    // or wholly outside it.
    check("edit field", [] {
        // The selection runs from -5 to 99 in a text of three characters.
        DrawEditField(Rect{10, 10, 30, 100}, "abc", -5, 99, true, kStateNormal);
    });
    check("scroll bar", [] {
        // A total of 0 leaves no proportion from which to size a thumb.
        DrawScrollBar(Rect{0, 0, 4, 4}, -10, 0, 0, kPartThumb, kStateNormal);
    });
    // Names tab 1 twice although the list is empty.
    check("tabs", [] { DrawTabs(Rect{0, 0, 100, 200}, {}, 1, 1, kStateNormal); });
    // The guarded world must stop being current before it is disposed of.
    SetGWorld(world_, nullptr);
    DisposeGWorld(guarded);
}

TEST_F(AppearanceTest, AppleMarkKeepsClearOfTheBarsTopEdge) {
    const std::vector<std::string_view> menus = {"\x14", "File"};
    Rect bar{0, 0, kMenuBarHeight, 240};
    // Black counts as ink below, so a row that the bar leaves unpainted fails as surely as one the
    // mark touches.
    clear(0);
    DrawMenuBar(bar, menus, 0, kStateNormal);
    Rect apple = MenuTitleRect(bar, menus, 1);
    auto ink = [&](int row) {
        int n = 0;
        // Counts dark pixels in one row under the first title, judging by the blue byte alone.
        for (int h = apple.left; h < apple.right; ++h)
            n += (at(h, row) & 0xFF) < 0x80;
        return n;
    };
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(ink(row), 0) << "row " << row;
    int drawn = 0;
    // Starts below the two rows that must be clear and omits the bar's last row, where a bottom
    // line would count as ink.
    for (int row = 2; row < kMenuBarHeight - 1; ++row)
        drawn += ink(row);
    EXPECT_GT(drawn, 40) << "the mark itself";
}

TEST_F(AppearanceTest, SqueezedTabsKeepRoomAroundTheirTitles) {
    // Titles that do not fit with the usual padding, one much longer than the rest.
    const std::vector<std::string_view> titles = {"DSL Status", "System Info", "Configuration",
                                                  "ATM Statistics", "Advanced"};
    // Five titles need more room than the fixture's 240 pixels, so this test makes a world 480
    // wide.
    Rect area{0, 0, 60, 480};
    GWorldPtr wide = nullptr;
    ASSERT_EQ(NewGWorld(&wide, 32, &area, nullptr, nullptr, 0), noErr);
    SetGWorld(wide, nullptr);
    auto* base = reinterpret_cast<uint32_t*>(GetPixBaseAddr(GetGWorldPixMap(wide)));
    long row = (*GetGWorldPixMap(wide))->pixelRowBytes / 4;
    // Both tab numbers are 0, which matches no tab.
    DrawTabs(area, titles, 0, 0, kStateNormal);
    for (SInt32 i = 1; i <= SInt32(titles.size()); ++i) {
        Rect t = TabRect(area, titles, i);
        SCOPED_TRACE(titles[size_t(i - 1)]);
        // Fatal, because the loop below indexes pixel memory from these edges and must not leave
        // the row.
        ASSERT_GE(t.left, area.left);
        ASSERT_LE(t.right, area.right);
        // No text within 5 pixels of the tab's edges; the outermost pixel is the separator's
        // or the border's.
        for (int v = t.top + 4; v < t.bottom - 4; ++v)
            for (int d = 2; d <= 5; ++d)
                for (int x : {t.left + d, t.right - d}) {
                    EXPECT_GE(base[v * row + x] & 0xFF, 0x90u) << x << "," << v;
                }
    }
    SetGWorld(world_, nullptr);
    DisposeGWorld(wide);
}
