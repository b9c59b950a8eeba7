// The look's pure layout algorithms: text wrapping, the tab row, scroll-bar geometry and
// menu items, measured with fixed widths so that no font is involved.
#include <AppearanceMenus.h>
#include <AppearanceScrollBars.h>
#include <AppearanceTabs.h>
#include <AppearanceText.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace UAppearance;
using namespace UAppearance::detail;

namespace {

// Counts every character as one unit wide, so a width in the cases below is a number of
// characters: at 7, "one two" fits exactly.
int oneEach(std::string_view t) {
    return int(t.size());
}

// Each expected line is a start and a length into the text. What a break drops shows as a gap: {0,
// 7} then {8, 5} leaves out the space at 7.
struct WrapCase {
    const char* text;
    int width;
    std::vector<TextLine> lines;
};

TEST(AppearanceWrap, BreaksAtReturnsThenSpacesThenInsideWords) {
    // At 6, "one two" needs 7, so "one" stands alone, and so does "two". In "ab   cd" at 3 the
    // first line keeps one space, and the two at 3 and 4 are dropped, so the next line starts at
    // 5.
    const WrapCase cases[] = {
        {"", 10, {{0, 0}}},
        {"one two three", 7, {{0, 7}, {8, 5}}},
        {"one two three", 6, {{0, 3}, {4, 3}, {8, 5}}},
        {"abcdefghij", 4, {{0, 4}, {4, 4}, {8, 2}}},
        {"a\rb", 10, {{0, 1}, {2, 1}}},
        {"a\r", 10, {{0, 1}, {2, 0}}}, // a closing return opens an empty line
        {"\r\r", 10, {{0, 0}, {1, 0}, {2, 0}}},
        {"ab   cd", 3, {{0, 3}, {5, 2}}},     // the spaces after a break start no line
        {"abc", 0, {{0, 1}, {1, 1}, {2, 1}}}, // too narrow for anything: a character a line
        {"x", 0, {{0, 1}}},
        {" abcdef", 3, {{0, 3}, {3, 3}, {6, 1}}}, // a leading space is no place to break
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(wrapLines(c.text, c.width, oneEach), c.lines)
            << '"' << c.text << "\" at " << c.width;
}

// Every line fits (or is one character), lines follow each other in the text, only
// spaces and returns fall between them, and a word is cut only where its line holds no
// space to break at.
TEST(AppearanceWrap, RandomTextsKeepEveryCharacterAndFit) {
    // A fixed seed gives the same texts and widths on every run, so a failing round can be
    // repeated.
    std::mt19937 rng(12);
    // The space is listed twice, so it is drawn twice as often as any letter and runs of spaces
    // turn up.
    const std::string alphabet = "abcdefWM  \r";
    // Widths differ by character, so wrapping that counted characters instead of measuring would
    // fail: "aW b" is 3 + 5 + 1 + 3 = 12.
    auto widthOf = [](std::string_view t) {
        int w = 0;
        for (char ch : t)
            w += ch == 'W' || ch == 'M' ? 5 : ch == ' ' ? 1 : 3;
        return w;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (size_t n = rng() % 40; n > 0; --n)
            text += alphabet[rng() % alphabet.size()];
        // From 0 to 29, so some rounds are narrower than a single letter.
        int width = int(rng() % 30);
        auto lines = wrapLines(text, width, widthOf);
        SCOPED_TRACE("\"" + text + "\" at " + std::to_string(width));
        // Even an empty text must give one line.
        ASSERT_FALSE(lines.empty());
        // The end of the previous line. The next may not start before it, and whatever lies
        // between must be spaces or returns.
        size_t covered = 0;
        for (const TextLine& l : lines) {
            ASSERT_GE(l.start, covered);
            ASSERT_LE(l.start + l.length, text.size());
            for (size_t i = covered; i < l.start; ++i)
                EXPECT_TRUE(text[i] == ' ' || text[i] == '\r') << "lost character " << i;
            std::string_view s = std::string_view(text).substr(l.start, l.length);
            EXPECT_EQ(s.find('\r'), std::string_view::npos);
            // A single character may stick out, such as a W of 5 at width 4, since a line cannot
            // hold less.
            EXPECT_TRUE(widthOf(s) <= width || s.size() == 1) << "too wide: " << s;
            size_t next = l.start + l.length;
            // True when the line ends inside a word: neither its last character nor the one after
            // it is a break.
            bool midWord = !s.empty() && s.back() != ' ' && next < text.size() &&
                           text[next] != ' ' && text[next] != '\r';
            if (midWord) {
                // The search starts at 1 because a space that opens the line is no place to break.
                EXPECT_EQ(s.find(' ', 1), std::string_view::npos) << "cut a word: " << s;
            }
            covered = next;
        }
        for (size_t i = covered; i < text.size(); ++i)
            EXPECT_TRUE(text[i] == ' ' || text[i] == '\r') << "lost character " << i;
    }
}

struct TabCase {
    const char* name;
    int frameWidth;
    std::vector<int> titles;
    std::vector<int> widths; // of the tabs laid out
};

TEST(AppearanceTabs, RowIsCentredAndSqueezesTheRoomAroundTitlesFirst) {
    // A squeezed row takes the frame's width less 8. At 236 that is 228, less 200 of titles, which
    // leaves 14 of room a tab; at 232 it is 12. At 228 only 10 would be left, under the least
    // room, so the tabs share 220 equally. With titles of 150 and 10, equal shares of 192 would
    // cut the long one, so each gets its title plus 16.
    const TabCase cases[] = {
        {"room to spare", 300, {40, 60}, {40 + 24, 60 + 24}},
        {"squeezed: less room each", 236, {100, 100}, {114, 114}},
        {"squeezed to the least room", 232, {100, 100}, {112, 112}},
        {"too long: equal shares", 228, {100, 100}, {110, 110}},
        {"a long title keeps its width", 200, {150, 10}, {166, 26}},
        {"none", 100, {}, {}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields run top, left, bottom, right. The frame starts away from zero, so a layout
        // that ignored its origin would fail.
        IRect frame{10, 20, 100, 20 + c.frameWidth};
        auto rects = layoutTabs(frame, c.titles);
        ASSERT_EQ(rects.size(), c.widths.size());
        int total = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].right - rects[i].left, c.widths[i]) << "tab " << i;
            EXPECT_EQ(rects[i].top, frame.top + 1);
            EXPECT_EQ(rects[i].bottom, frame.top + 1 + kTabSegmentHeight);
            if (i > 0) {
                EXPECT_EQ(rects[i].left, rects[i - 1].right);
            }
            total += c.widths[i];
        }
        if (!rects.empty()) {
            // With 300 of frame and tabs of 64 and 84, the row starts 76 in.
            EXPECT_EQ(rects.front().left - frame.left, (c.frameWidth - total) / 2);
        }
    }
}

// Passing left where top belongs swaps the axes. Doing it twice restores the rectangle, so the
// test uses it both to turn the frame and to turn the results back.
IRect transposed(const IRect& r) {
    return IRect{r.left, r.top, r.right, r.bottom};
}

int length(const IRect& r, bool vertical) {
    return vertical ? r.bottom - r.top : r.right - r.left;
}

TEST(AppearanceScrollBars, ThumbStaysInItsTrackInProportion) {
    // With arrows of 14, a length of 43 leaves a track of 15 and 44 one of 16, on either side of
    // the shortest thumb.
    for (int len : {20, 40, 43, 44, 100, 301})
        for (SInt32 content : {0, 10, 50, 51, 200, 100000})
            for (SInt32 view : {0, 1, 50, 200}) {
                IRect f{5, 7, 5 + len, 7 + kScrollBarWidth};
                SCOPED_TRACE(std::to_string(len) + " long, view " + std::to_string(view) + " of " +
                             std::to_string(content));
                // The furthest the view can scroll: 1 for a view of 50 over 51, and 0 when
                // everything fits, in which case no thumb is shown.
                SInt32 maxValue = std::max(0, content - view);
                ScrollGeometry g0 = scrollGeometry(f, 0, view, content);
                ASSERT_TRUE(g0.vertical);
                EXPECT_EQ(g0.up.top, f.top);
                EXPECT_EQ(g0.up.bottom, g0.track.top);
                EXPECT_EQ(g0.track.bottom, g0.down.top);
                EXPECT_EQ(g0.down.bottom, f.bottom);
                int track = length(g0.track, true);
                EXPECT_EQ(g0.thumbShown, maxValue > 0 && track >= kMinThumbLength);
                if (!g0.thumbShown)
                    continue;
                int prevTop = g0.thumb.top;
                std::vector<SInt32> values = {-5,           0,        1,           maxValue / 2,
                                              maxValue - 1, maxValue, maxValue + 9};
                // Small ranges put the list out of order: a maximum of 1 gives -5, 0, 1, 0, 0, 1,
                // 10. The check against prevTop needs rising values.
                std::sort(values.begin(), values.end());
                for (SInt32 v : values) {
                    ScrollGeometry g = scrollGeometry(f, v, view, content);
                    int thumb = length(g.thumb, true);
                    EXPECT_GE(thumb, std::min(kMinThumbLength, track));
                    EXPECT_EQ(thumb, length(g0.thumb, true)) << "the length follows the value";
                    EXPECT_GE(g.thumb.top, g.track.top);
                    EXPECT_LE(g.thumb.bottom, g.track.bottom);
                    // Equal positions are allowed, since in a long content many values fall on the
                    // same pixel.
                    EXPECT_GE(g.thumb.top, prevTop) << "value " << v;
                    prevTop = g.thumb.top;
                    // Values outside the range are held at the ends: -5 sits where 0 does, and
                    // maxValue + 9 where maxValue does.
                    if (v <= 0) {
                        EXPECT_EQ(g.thumb.top, g.track.top);
                    }
                    if (v >= maxValue) {
                        EXPECT_EQ(g.thumb.bottom, g.track.bottom);
                    }
                    // Lying down, the same bar is the same bar turned.
                    ScrollGeometry h = scrollGeometry(transposed(f), v, view, content);
                    EXPECT_FALSE(h.vertical);
                    EXPECT_EQ(transposed(h.thumb).top, g.thumb.top);
                    EXPECT_EQ(transposed(h.thumb).bottom, g.thumb.bottom);
                    EXPECT_EQ(transposed(h.track).top, g.track.top);
                }
            }
}

TEST(AppearanceScrollBars, ThumbLengthIsTheViewsShareOfTheTrack) {
    IRect f{0, 0, 128, kScrollBarWidth}; // arrows of 14: a track of 100
    struct {
        SInt32 view, content;
        int thumb;
    } cases[] = {{50, 100, 50}, {25, 100, 25}, {1, 100, 16}, {99, 100, 99}, {10, 100000, 16}};
    // On a track of 100 the thumb is the view's percentage, but no shorter than 16: 25 of 100
    // gives 25, while 1 of 100 is raised to 16.
    for (auto c : cases) {
        ScrollGeometry g = scrollGeometry(f, 0, c.view, c.content);
        ASSERT_EQ(length(g.track, true), 100);
        EXPECT_EQ(length(g.thumb, true), c.thumb) << c.view << " of " << c.content;
    }
}

TEST(AppearanceMenus, ItemsStackInsideTheFrameThatMenuFrameGives) {
    // The item with an empty title is the separator, which has a height of its own.
    std::vector<MenuItem> items = {{"About", 0, true}, {"", 0, true}, {"Quit", 'q', true}};
    Rect frame = MenuFrame(Point{20, 10}, items);
    IRect f = qd::toI(frame);
    auto rects = menuItemRects(f, items);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].top, f.top + kMenuMargin);
    EXPECT_EQ(rects[1].bottom - rects[1].top, kMenuSeparatorHeight);
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_EQ(rects[i].left, f.left + kMenuMargin);
        EXPECT_EQ(rects[i].right, f.right - kMenuMargin);
        if (i > 0) {
            EXPECT_EQ(rects[i].top, rects[i - 1].bottom);
        }
    }
    // The last item must end exactly one margin above the frame's bottom, so the height MenuFrame
    // adds up and the heights menuItemRects stacks have to change together.
    EXPECT_EQ(rects.back().bottom + kMenuMargin, f.bottom);
}

TEST(AppearanceMenus, TitlesFollowEachOtherAfterTheMargin) {
    // The bar starts at left 10, so the first title must be placed from the bar's own edge. The
    // numbers 14 and 30 are title widths, and each rectangle adds the pad on both sides.
    auto rects = layoutMenuTitles(IRect{0, 10, 20, 400}, {14, 30});
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 10 + kMenuBarLeft);
    EXPECT_EQ(rects[0].right - rects[0].left, 14 + 2 * kMenuTitlePad);
    EXPECT_EQ(rects[1].left, rects[0].right);
    EXPECT_EQ(rects[1].right - rects[1].left, 30 + 2 * kMenuTitlePad);
    EXPECT_EQ(rects[1].bottom, 19); // clear of the bar's bottom line
}

} // namespace
