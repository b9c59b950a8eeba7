// The menu bar strip and pulled-down menus: drawing, layout and hit-testing.
#include "AppearanceMenus.h"
#include "AppearancePalette.h"
#include "AppearancePort.h"
#include "AppearanceText.h"

namespace UAppearance {
using namespace detail;

// Titles sit edge to edge, with the padding inside each rectangle, so there are no dead gaps
// between them. The bar's last row is left out because DrawMenuBar draws its bottom rule there.
std::vector<IRect> detail::layoutMenuTitles(const IRect& bar, const std::vector<int>& titleWidths) {
    std::vector<IRect> rects;
    int x = bar.left + kMenuBarLeft;
    for (int t : titleWidths) {
        int w = t + 2 * kMenuTitlePad;
        rects.push_back({bar.top, x, bar.bottom - 1, x + w});
        x += w;
    }
    return rects;
}

// Separators get a rectangle too, so rects[i] belongs to items[i]; DrawMenu and MenuItemAt both
// index on that basis.
std::vector<IRect> detail::menuItemRects(const IRect& frame, const std::vector<MenuItem>& items) {
    std::vector<IRect> rects;
    int y = frame.top + kMenuMargin;
    for (const MenuItem& it : items) {
        int h = it.title.empty() ? kMenuSeparatorHeight : kMenuItemHeight;
        rects.push_back({y, frame.left + kMenuMargin, y + h, frame.right - kMenuMargin});
        y += h;
    }
    return rects;
}

namespace {

// The Apple menu's title: the apple character in either of the encodings it comes in.
bool isAppleTitle(std::string_view t) {
    // The cast matters where char is signed: there 0xF0 would read as -16 and the comparison would
    // fail.
    return t.size() == 1 && (UInt8(t[0]) == 0x14 || UInt8(t[0]) == 0xF0);
}

// Shared by drawing and hit-testing so that both see the same layout. The measuring port must be
// declared before the state keeper: the keeper then finds a port to save, and is destroyed first,
// while that port is still set.
std::vector<IRect> menuTitleRects(const IRect& f, const std::vector<std::string_view>& titles) {
    StMeasurePort measure;
    StPortState keep;
    useStyle(TextStyle{});
    std::vector<int> widths;
    for (auto t : titles)
        widths.push_back(isAppleTitle(t) ? 14 : textWidth(t));
    return layoutMenuTitles(f, widths);
}

// An apple with its stem, kept clear of the bar's top edge.
void drawAppleMark(const Canvas& c, const IRect& r, uint32_t color) {
    // With the centre at x 50, the body spans 44 to 56 and the stem 50 to 53, just right of the
    // middle. The 2 added to cy moves both down.
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2 + 2;
    paintRoundRect(c, {cy - 5, cx - 6, cy + 5, cx + 6}, 5.0f, color, color);
    paintRoundRect(c, {cy - 8, cx, cy - 5, cx + 3}, 1.5f, color, color);
}

// The command-key sign: a square with a loop at each corner.
void drawCommandMark(const Canvas& c, int left, int top, uint32_t color) {
    // The sign fills 11 by 11 pixels. The square covers offsets 3 to 8 and the loops 0 to 4 and 7
    // to 11, so each loop overlaps a corner of the square by one pixel.
    paintRoundRect(c, {top + 3, left + 3, top + 8, left + 8}, 0, color, color, 1);
    for (int dy : {0, 7})
        for (int dx : {0, 7})
            paintRoundRect(c, {top + dy, left + dx, top + dy + 4, left + dx + 4}, 2.0f, color,
                           color, 1);
}

} // namespace

void DrawMenuBar(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 highlighted,
                 UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect f = qd::toI(frame);
    paintRoundRect(c, {f.top, f.left, f.bottom - 1, f.right}, 0, 0xF8F8F8, 0xE7E7E7);
    fillRect(c, {f.bottom - 1, f.left, f.bottom, f.right}, 0xB9B9B9);
    auto rects = menuTitleRects(f, titles);
    // menuTitleRects restored the caller's font when it returned, so the style has to be set again
    // for the labels.
    useStyle(TextStyle{});
    bool dim = (state & kStateDisabled) || (state & kStateInactive);
    for (size_t i = 0; i < rects.size(); ++i) {
        // Titles are numbered from 1, so a `highlighted` of 0 marks none of them.
        bool hi = SInt32(i + 1) == highlighted;
        IRect t = rects[i];
        if (hi)
            paintRoundRect(c, {t.top + 1, t.left, t.bottom - 1, t.right}, 4, kAccentTop,
                           kAccentBottom);
        uint32_t color = hi ? kWhite : dim ? kTextDisabled : kText;
        IRect label{t.top, t.left + kMenuTitlePad, t.bottom, t.right - kMenuTitlePad};
        if (isAppleTitle(titles[i]))
            drawAppleMark(c, label, color);
        else
            drawLabel(label, titles[i], kJustLeft, color);
    }
}

// The index counts from 1; one outside the list gives an empty rectangle instead of reading past
// the end.
Rect MenuTitleRect(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 index) {
    if (index < 1 || index > SInt32(titles.size()))
        return Rect{0, 0, 0, 0};
    return toRect(menuTitleRects(qd::toI(frame), titles)[size_t(index - 1)]);
}

SInt32 MenuTitleAt(const Rect& frame, const std::vector<std::string_view>& titles, Point where) {
    return partAt(menuTitleRects(qd::toI(frame), titles), where);
}

// The width is that of the widest item, at least 120. An item with a key adds 56 to its title's
// width and one without adds 24, both before the margins, leaving room for the command sign and
// key that DrawMenu places at the right.
Rect MenuFrame(Point topLeft, const std::vector<MenuItem>& items) {
    StMeasurePort measure;
    StPortState keep;
    useStyle(TextStyle{});
    int w = 120;
    for (const MenuItem& it : items)
        w = std::max(w, textWidth(it.title) + (it.key ? 56 : 24) + 2 * kMenuMargin);
    // Must add up the same heights as menuItemRects, or the last item would miss the frame's
    // bottom margin.
    int h = 2 * kMenuMargin;
    for (const MenuItem& it : items)
        h += it.title.empty() ? kMenuSeparatorHeight : kMenuItemHeight;
    return toRect({topLeft.v, topLeft.h, topLeft.v + h, topLeft.h + w});
}

void DrawMenu(const Rect& frame, const std::vector<MenuItem>& items, SInt32 highlighted) {
    StPortState keep;
    Canvas c = canvas();
    IRect f = qd::toI(frame);
    paintRoundRect(c, {f.top + 1, f.left, f.bottom + 1, f.right}, 6, 0, 0, 0, 40);
    paintRoundRect(c, {f.top, f.left, f.bottom, f.right}, 6, 0xFBFBFB, 0xFBFBFB);
    paintRoundRect(c, {f.top, f.left, f.bottom, f.right}, 6, 0xC4C4C4, 0xC4C4C4, 1);
    auto rects = menuItemRects(f, items);
    useStyle(TextStyle{});
    for (size_t i = 0; i < rects.size(); ++i) {
        const MenuItem& it = items[i];
        IRect r = rects[i];
        if (it.title.empty()) {
            // A separator is a single row of pixels, 4 below the top of its rectangle.
            fillRect(c, {r.top + 4, r.left + 6, r.top + 5, r.right - 6}, 0xDDDDDD);
            continue;
        }
        // A disabled item is not highlighted even when its number is passed in.
        bool hi = SInt32(i + 1) == highlighted && it.enabled;
        if (hi)
            paintRoundRect(c, r, 4, kAccentTop, kAccentBottom);
        uint32_t color = hi ? kWhite : it.enabled ? kText : kTextDisabled;
        drawLabel({r.top, r.left + 14, r.bottom, r.right - 8}, it.title, kJustLeft, color);
        if (it.key) {
            // Lower-case ASCII letters are shown as capitals. The string_view below points at this
            // local, so it is good for this pass of the loop.
            char k = char(it.key >= 'a' && it.key <= 'z' ? it.key - 'a' + 'A' : it.key);
            std::string_view key(&k, 1);
            int kw = textWidth(key);
            drawLabel({r.top, r.right - 10 - kw, r.bottom, r.right - 10}, key, kJustLeft, color);
            // The sign is 11 wide and ends 5 pixels before the key. With a key 8 wide, the key
            // starts at right - 18 and the sign runs from right - 34 to right - 23.
            drawCommandMark(c, r.right - 26 - kw, r.top + (r.bottom - r.top - 11) / 2, color);
        }
    }
}

SInt32 MenuItemAt(const Rect& frame, const std::vector<MenuItem>& items, Point where) {
    // The part number counts from 1 with 0 for a miss, hence the test before the lookup.
    SInt32 item = partAt(menuItemRects(qd::toI(frame), items), where);
    return item && !items[size_t(item - 1)].title.empty() ? item : 0; // separators take no hits
}

} // namespace UAppearance
