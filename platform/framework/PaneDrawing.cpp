// What each pane draws. Panes keep geometry and state; the look is drawn here.
#include "LControl.h"
#include "LPanes.h"
#include "PaneText.h"

#include <BigEndian.h>
#include <MacMemory.h>
#include <QuickDraw.h>
#include <Resources.h>
#include <UAppearance.h>

#include <algorithm>
#include <vector>

namespace {
// The flags are combined, not exclusive: a disabled pane that is pressed carries both bits, and
// callers add further ones such as default or focused.
UInt16 StateOf(const LPane& inPane, bool inPressed = false) {
    UInt16 state = UAppearance::kStateNormal;
    if (!inPane.IsEnabled())
        state |= UAppearance::kStateDisabled;
    if (inPressed)
        state |= UAppearance::kStatePressed;
    return state;
}
// The views borrow the characters of inTexts, so the strings must outlive the result and stay
// unchanged while it is in use.
std::vector<std::string_view> Views(const std::vector<std::string>& inTexts) {
    return std::vector<std::string_view>(inTexts.begin(), inTexts.end());
}
UAppearance::TextStyle TextStyleOf(SInt16 inSize, bool inBold = false, SInt16 inJust = 0) {
    UAppearance::TextStyle style;
    style.size = inSize;
    style.bold = inBold;
    // Only the sign of inJust counts: -1 gives right, 1 gives centre and 0 gives left.
    style.just = inJust < 0 ? UAppearance::kJustRight
                            : (inJust > 0 ? UAppearance::kJustCenter : UAppearance::kJustLeft);
    return style;
}
} // namespace

namespace PP {

SInt16 TextLineHeight(SInt16 inTextSize) {
    return UAppearance::LineHeight(TextStyleOf(inTextSize));
}

SInt32 TextHeight(SInt16 inWidth, std::string_view inText, SInt16 inTextSize) {
    return UAppearance::TextViewHeight(inWidth, inText, TextStyleOf(inTextSize));
}

void PaintFrame(const Rect& inRect, UInt32 inColor, bool inFrameOnly) {
    // Multiplying by 0x101 repeats the byte in both halves of the 16-bit channel, so 0x80 becomes
    // 0x8080 and 0xFF becomes the full 0xFFFF. A plain shift would stop short at 0xFF00.
    RGBColor c{UInt16(((inColor >> 16) & 0xFF) * 0x101), UInt16(((inColor >> 8) & 0xFF) * 0x101),
               UInt16((inColor & 0xFF) * 0x101)};
    RGBColor saved;
    // The fore colour belongs to the port and outlasts this call, so it is saved here and put back
    // after painting; otherwise later drawing would take on inColor.
    GetForeColor(&saved);
    RGBForeColor(&c);
    if (inFrameOnly)
        FrameRect(&inRect);
    else
        PaintRect(&inRect);
    RGBForeColor(&saved);
}

void DrawWindowBackground(const Rect& inRect) {
    UAppearance::DrawWindowBackground(inRect);
}

SInt16 ScrollBarPart(const Rect& inBar, SInt32 inValue, SInt32 inViewSize, SInt32 inContentSize,
                     Point inWhere) {
    return UAppearance::ScrollBarPartAt(inBar, inValue, inViewSize, inContentSize, inWhere);
}

SInt32 ScrollBarDrag(const Rect& inBar, SInt32 inStartValue, SInt32 inViewSize,
                     SInt32 inContentSize, Point inFrom, Point inTo) {
    return UAppearance::ScrollBarDragValue(inBar, inStartValue, inViewSize, inContentSize, inFrom,
                                           inTo);
}

} // namespace PP

void LPushButton::DrawSelf() {
    Rect frame;
    CalcLocalFrameRect(frame);
    UInt16 state = StateOf(*this, IsPressed());
    if (mIsDefault)
        state |= UAppearance::kStateDefault;
    UAppearance::DrawPushButton(frame, mTitle, state);
}

void LRadioButton::DrawSelf() {
    Rect frame;
    CalcLocalFrameRect(frame);
    UAppearance::DrawRadioButton(frame, mTitle, mValue != 0, StateOf(*this, IsPressed()));
}

void LTabsControl::DrawSelf() {
    Rect frame;
    CalcLocalFrameRect(frame);
    // mPressedPart counts only while the control is pressed. At other times 0 is passed, so a part
    // left from an earlier press has no effect on the drawing.
    UAppearance::DrawTabs(frame, Views(mTitles), mValue, IsPressed() ? mPressedPart : 0,
                          StateOf(*this));
}

Rect LTabsControl::GetTabRect(SInt32 inIndex) const {
    Rect frame;
    CalcLocalFrameRect(frame);
    return UAppearance::TabRect(frame, Views(mTitles), inIndex);
}

// Measures with the same frame and titles as DrawSelf and GetTabRect, so a click is matched
// against the tabs as they are drawn. All three must change together.
SInt16 LTabsControl::FindHotSpot(Point inWhereLocal) const {
    Rect frame;
    CalcLocalFrameRect(frame);
    return SInt16(UAppearance::TabAt(frame, Views(mTitles), inWhereLocal));
}

void LCaption::DrawSelf() {
    Rect frame;
    CalcLocalFrameRect(frame);
    UAppearance::DrawStaticText(frame, mText, TextStyleOf(mTextSize, mBold, mJust), StateOf(*this));
}

void LEditField::DrawSelf() {
    Rect frame;
    CalcLocalFrameRect(frame);
    UInt16 state = StateOf(*this);
    if (IsTarget())
        state |= UAppearance::kStateFocused;
    // Both positions passed on are the length of the text in bytes, so "abc" gives 3 and 3: an
    // empty range after the last character.
    SInt32 end = SInt32(mText.size());
    UAppearance::DrawEditField(frame, mText, end, end, IsTarget(), state);
    // Drawn after the field, so that the field's own painting cannot cover the ring.
    if (IsTarget())
        UAppearance::DrawFocusRing(frame);
}

void LTextEditView::DrawSelf() {
    Rect frame;
    CalcLocalFrameRect(frame);
    UAppearance::DrawTextView(frame, mText, mScrollTop, TextStyleOf(mTextSize), StateOf(*this));
}

void LScrollerView::DrawSelf() {
    LTextEditView* view = GetScrollingView();
    if (view == nullptr)
        return;
    // The bar is worked out from the text view, not from the scroller: its value is the position,
    // its frame height the visible part and its text height the whole content.
    SDimension16 size;
    view->GetFrameSize(size);
    UAppearance::DrawScrollBar(GetScrollBarRect(), view->GetValue(), size.height,
                               view->GetTextHeight(), mPressedPart, StateOf(*this));
}

void LGroupBox::DrawSelf() {
    Rect frame;
    CalcLocalFrameRect(frame);
    UAppearance::DrawGroupBox(frame, mTitle, StateOf(*this));
}

void LPicture::DrawSelf() {
    if (mPictureID == 0)
        return;
    Handle h = GetResource(FOUR_CHAR_CODE("PICT"), mPictureID);
    // Ten bytes are the 2-byte size word and four 2-byte frame coordinates, so this check keeps
    // the reads below inside the handle.
    if (h == nullptr || *h == nullptr || GetHandleSize(h) < 10)
        return;
    // The picture keeps its own size (its frame, after the size word), at the top left.
    support::BigEndianReader in(*h, size_t(GetHandleSize(h)));
    in.skip(2);
    const int top = in.i16(), left = in.i16(), bottom = in.i16(), right = in.i16();
    Rect frame;
    CalcLocalFrameRect(frame);
    // Only the picture's extent is used, not its origin or the pane's size. A picture frame of top
    // 10, left 20, bottom 110, right 220 in a pane at 0, 0 is drawn to 0, 0, 100, 200, even if the
    // pane is smaller.
    Rect dst{frame.top, frame.left, SInt16(frame.top + (bottom - top)),
             SInt16(frame.left + (right - left))};
    DrawPicture(reinterpret_cast<PicHandle>(h), &dst);
}
void LIconPane::DrawSelf() {}
