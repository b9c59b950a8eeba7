// Static text, edit fields and text views.
#include "AppearancePalette.h"
#include "AppearancePort.h"
#include "AppearanceText.h"

namespace UAppearance {
using namespace detail;

namespace {

// A text view's margins, which TextViewHeight counts and DrawTextView leaves: kSide at
// the left and right, kTopBottom above and below (the top one scrolls with the text).
constexpr int kSide = 4;
// Changing either margin alters both the wrapping width or height reported and the place where
// text is drawn, so the two functions must go on sharing them.
constexpr int kTopBottom = 3;

uint32_t textColor(UInt16 state) {
    return (state & kStateDisabled) ? kTextDisabled : kText;
}

} // namespace

void DrawStaticText(const Rect& frame, std::string_view text, const TextStyle& style,
                    UInt16 state) {
    StPortState keep;
    drawWrapped(qd::toI(frame), text, style, 0, textColor(state));
}

// Shows one line from the left edge of the field, with no horizontal scrolling; text that runs
// past the area is clipped.
void DrawEditField(const Rect& frame, std::string_view text, SInt32 selStart, SInt32 selEnd,
                   bool caret, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    bool off = state & kStateDisabled;
    fillRect(c, r, off ? kFaceDisabled : kWhite);
    paintRoundRect(c, r, 0, off ? kBorderDisabled : kWellBorder, off ? kBorderDisabled : kBorder,
                   1);
    if (!off)
        fillRect(c, {r.top + 1, r.left + 1, r.top + 2, r.right - 1}, 0xE4E4E4); // inset shadow
    useStyle(TextStyle{});
    IRect area{r.top + 2, r.left + 4, r.bottom - 2, r.right - 4};
    Metrics m = metrics();
    int baseline = centredBaseline(area, m);
    SInt32 n = SInt32(text.size());
    // The ends may come in either order and beyond the text: for 5 characters, a start of 9 and an
    // end of 2 become a = 2 and b = 5.
    SInt32 a = std::clamp<SInt32>(std::min(selStart, selEnd), 0, n);
    SInt32 b = std::clamp<SInt32>(std::max(selStart, selEnd), 0, n);
    {
        // The inner scope ends this clip before the focus ring is drawn, which would otherwise be
        // confined to the text area.
        StClipTo clip(area);
        int xa = area.left + textWidth(text.substr(0, size_t(a)));
        int xb = area.left + textWidth(text.substr(0, size_t(b)));
        // The selection is filled before the text, which would otherwise be covered by it.
        if (a < b && !off)
            fillRect(canvas(), {baseline - m.ascent, xa, baseline + m.descent, xb},
                     (state & kStateInactive) ? 0xDCDCDC : kSelection);
        drawString(area.left, baseline, text, off ? kTextDisabled : kText);
        // The caret shows where the selection is empty, one pixel wide at the same x as the
        // insertion point.
        if (a == b && caret && !off && !(state & kStateInactive))
            fillRect(canvas(), {baseline - m.ascent, xa, baseline + m.descent, xa + 1}, kText);
    }
    if (state & kStateFocused)
        DrawFocusRing(toRect(r));
}

SInt16 LineHeight(const TextStyle& style) {
    // Declared before the state keeper, so that there is a port to save and it is still set when
    // the keeper restores it.
    StMeasurePort measure;
    StPortState keep;
    useStyle(style);
    return SInt16(metrics().lineHeight);
}

SInt32 TextViewHeight(SInt16 width, std::string_view text, const TextStyle& style) {
    StMeasurePort measure;
    StPortState keep;
    useStyle(style);
    // With a width of 108 the text wraps at 100; three lines of 16 then give 3 * 16 + 6 = 54.
    // Empty text counts as one line, and the floor of 1 covers views narrower than their margins.
    int lines = int(wrap(text, std::max<int>(1, width - 2 * kSide)).size());
    return SInt32(lines) * metrics().lineHeight + 2 * kTopBottom;
}

void DrawTextView(const Rect& frame, std::string_view text, SInt32 scrollTop,
                  const TextStyle& style, UInt16 state) {
    StPortState keep;
    Canvas c = canvas();
    IRect r = qd::toI(frame);
    fillRect(c, r, kWhite);
    // Subtracting the margin lowers the first line: a scrollTop of 0 passes -3, so text starts 3
    // below the top, while 10 passes 7 and starts it 7 above. Negative values count as 0.
    drawWrapped({r.top, r.left + kSide, r.bottom, r.right - kSide}, text, style,
                std::max<SInt32>(scrollTop, 0) - kTopBottom, textColor(state));
}

} // namespace UAppearance
