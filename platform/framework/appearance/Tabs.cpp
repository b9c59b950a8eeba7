// Tabs controls: drawing, layout and hit-testing.
#include "AppearancePalette.h"
#include "AppearancePort.h"
#include "AppearanceTabs.h"
#include "AppearanceText.h"

namespace UAppearance {
using namespace detail;

std::vector<IRect> detail::layoutTabs(const IRect& frame, const std::vector<int>& titleWidths) {
    std::vector<int> widths;
    int total = 0;
    for (int t : titleWidths) {
        widths.push_back(t + 2 * kTabPad);
        total += widths.back();
    }
    // Too wide for the control: the room around the titles shrinks, the same for every
    // tab, so that a long title keeps its width; only titles too long for that get an
    // equal share each.
    int avail = frame.right - frame.left - 8;
    if (total > avail && !widths.empty()) {
        int n = int(widths.size());
        int pad = (avail - (total - 2 * kTabPad * n)) / (2 * n);
        total = 0;
        for (int& w : widths) {
            w = pad >= kTabMinPad ? w - 2 * (kTabPad - pad) : std::max(avail / n, 1);
            total += w;
        }
    }
    std::vector<IRect> rects;
    int x = frame.left + (frame.right - frame.left - total) / 2;
    for (int w : widths) {
        rects.push_back({frame.top + 1, x, frame.top + 1 + kTabSegmentHeight, x + w});
        x += w;
    }
    return rects;
}

namespace {

std::vector<IRect> tabRects(const IRect& frame, const std::vector<std::string_view>& titles) {
    StMeasurePort measure;
    StPortState keep;
    useStyle(TextStyle{});
    std::vector<int> widths;
    for (auto t : titles)
        widths.push_back(textWidth(t));
    return layoutTabs(frame, widths);
}

// A selected tab's face, top and bottom colours, by state: normal, pressed, disabled.
// A pressed tab that is not selected is drawn kFacePressed.
struct Face {
    uint32_t top, bottom;
};
constexpr Face kSelectedTab[3] = {{kAccentTop, kAccentBottom},
                                  {kAccentPressed, kAccentPressed},
                                  {kAccentDisabled, kAccentDisabled}};

} // namespace

Rect TabsContentRect(const Rect& frame) {
    IRect r = qd::toI(frame);
    return toRect(
        {std::min(r.top + kTabHeight + 4, r.bottom), r.left + 1, r.bottom - 1, r.right - 1});
}

Rect TabRect(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 index) {
    if (index < 1 || index > SInt32(titles.size()))
        return Rect{0, 0, 0, 0};
    return toRect(tabRects(qd::toI(frame), titles)[size_t(index - 1)]);
}

SInt32 TabAt(const Rect& frame, const std::vector<std::string_view>& titles, Point where) {
    return partAt(tabRects(qd::toI(frame), titles), where);
}

void DrawTabs(const Rect& frame, const std::vector<std::string_view>& titles, SInt32 selected,
              SInt32 pressed, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    bool off = state & kStateDisabled;
    // The panel the pages sit on, its top edge running behind the middle of the tabs.
    IRect panel{r.top + 1 + kTabSegmentHeight / 2, r.left, r.bottom, r.right};
    paintRoundRect(c, panel, kButtonRadius, kPanel, kPanel);
    paintRoundRect(c, panel, kButtonRadius, kPanelBorder, kPanelBorder, 1);
    auto rects = tabRects(r, titles);
    if (rects.empty())
        return;
    IRect all{rects.front().top, rects.front().left, rects.front().bottom, rects.back().right};
    paintRoundRect(c, {all.top + 1, all.left, all.bottom + 1, all.right}, kButtonRadius, 0, 0, 0,
                   24);
    paintRoundRect(c, all, kButtonRadius, off ? kFaceDisabled : kFaceTop,
                   off ? kFaceDisabled : kFaceBottom);
    useStyle(TextStyle{});
    for (size_t i = 0; i < rects.size(); ++i) {
        IRect t = rects[i];
        bool sel = SInt32(i + 1) == selected;
        bool down = SInt32(i + 1) == pressed && !off;
        if (sel || down) {
            // Only the outer ends of the row are rounded.
            StClipTo clip(t);
            Face face = sel ? kSelectedTab[off    ? 2
                                           : down ? 1
                                                  : 0]
                            : Face{kFacePressed, kFacePressed};
            paintRoundRect(canvas(), all, kButtonRadius, face.top, face.bottom);
        }
        if (i > 0 && !sel && SInt32(i) != selected)
            fillRect(c, {t.top + 4, t.left, t.bottom - 4, t.left + 1}, kPanelBorder);
        uint32_t text = sel ? kWhite : off ? kTextDisabled : kText;
        drawLabel({t.top, t.left + 2, t.bottom, t.right - 2}, titles[i], kJustCenter, text);
    }
    paintRoundRect(c, all, kButtonRadius, off ? kBorderDisabled : kBorder,
                   off ? kBorderDisabled : kBorder, 1);
    if (state & kStateFocused)
        DrawFocusRing(toRect(all));
}

} // namespace UAppearance
