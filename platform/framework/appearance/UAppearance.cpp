// The window's own parts: its background, group boxes, the focus ring and the alert note
// icon. The other controls live in files of their own (Buttons, Tabs, TextControls,
// ScrollBars, Menus) over the shared pixel, port and text helpers.
#include "UAppearance.h"

#include <QDPixels.h>

#include "AppearancePalette.h"
#include "AppearancePort.h"
#include "AppearanceText.h"

namespace UAppearance {
using namespace detail;

void DrawWindowBackground(const Rect& frame, UInt16) {
    fillRect(canvas(), qd::toI(frame), kWindowBack);
}

void DrawGroupBox(const Rect& frame, std::string_view title, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    TextStyle small{kSmallSize, true, kJustLeft};
    useStyle(small);
    Metrics m = metrics();
    int titleH = title.empty() ? 0 : m.ascent + m.descent;
    IRect box{r.top + titleH / 2, r.left, r.bottom, r.right};
    paintRoundRect(c, box, kButtonRadius, 0xE6E6E6, 0xE6E6E6);
    if (title.empty()) {
        paintRoundRect(c, box, kButtonRadius, kPanelBorder, kPanelBorder, 1);
        return;
    }
    // The title interrupts the top edge: the edge is drawn around the gap, so whatever
    // the box sits on shows behind the title.
    int w = textWidth(title);
    IRect gap{r.top, r.left + 8, r.top + titleH, r.left + 8 + w + 8};
    for (const IRect& part :
         {IRect{r.top, r.left, r.bottom, gap.left}, IRect{r.top, gap.right, r.bottom, r.right},
          IRect{gap.bottom, gap.left, r.bottom, gap.right}}) {
        StClipTo clip(part);
        paintRoundRect(canvas(), box, kButtonRadius, kPanelBorder, kPanelBorder, 1);
    }
    StClipTo clip(r);
    drawString(gap.left + 4, r.top + m.ascent, title,
               (state & kStateDisabled) ? kTextDisabled : 0x4A4A4A);
}

void DrawFocusRing(const Rect& frame) {
    Canvas c = canvas();
    IRect r = inset(qd::toI(frame), -kFocusRingWidth);
    paintRoundRect(c, r, kButtonRadius + kFocusRingWidth, kFocus, kFocus, kFocusRingWidth, 150);
}

void DrawNoteIcon(const Rect& frame) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    IRect icon{r.top, r.left, r.top + 32, r.left + 32};
    paintRoundRect(c, {icon.top + 1, icon.left, icon.bottom + 1, icon.right}, 16, 0, 0, 0, 40);
    paintRoundRect(c, icon, 16, kAccentTop, kAccentBottom);
    paintRoundRect(c, {icon.top + 7, icon.left + 14, icon.top + 11, icon.left + 18}, 2, kWhite,
                   kWhite);
    paintRoundRect(c, {icon.top + 13, icon.left + 14, icon.top + 25, icon.left + 18}, 1.5f, kWhite,
                   kWhite);
}

} // namespace UAppearance
