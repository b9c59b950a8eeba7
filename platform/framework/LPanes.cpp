/*
 * Implements the text, scrolling, container and tab panes, plus the attachments that paint, yield
 * or group radio buttons. Layout constructors read their settings from the stream and limit sizes
 * and counts to usable ranges; changes then end in a Refresh. The scroller holds no position of
 * its own: it asks its text view, which clamps each scroll to its text height. Containers that
 * remember particular sub panes override RemoveSubPane, so that their records are cleared when a
 * pane leaves or is deleted. Pages of a multi-panel view are built when first shown.
 */
#include "LPanes.h"

#include "LException.h"
#include "LRadioGroup.h"
#include "LStream.h"
#include "LString.h"
#include "LThread.h"
#include "LWindow.h"
#include "MouseTracking.h"
#include "PaneText.h"
#include "UReanimator.h"

#include <algorithm>
#include <cstring>

// ---- texts ----

LCaption::LCaption(LStream* inStream) : LPane(inStream) {
    mText = inStream->ReadText("text");
    mTextSize = SInt16(std::clamp<SInt32>(inStream->ReadInt("size", 12), 6, 72));
    mBold = inStream->ReadBool("bold", false);
    mJust = SInt16(inStream->ReadInt("just", 0));
}

StringPtr LCaption::GetDescriptor(Str255 outDescriptor) const {
    PP::StringToPStr(mText, outDescriptor);
    return outDescriptor;
}

void LCaption::SetDescriptor(ConstStringPtr inDescriptor) {
    std::string text = PP::PStrToString(inDescriptor);
    // Setting the same text again causes no redraw.
    if (text == mText)
        return;
    mText = std::move(text);
    Refresh();
}

// Takes raw bytes of any length, whereas the Pascal string version can pass at most 255. Null or a
// length of 0 clears the text.
void LStaticText::SetText(const void* inText, Size inLength) {
    std::string text;
    if (inText && inLength > 0)
        text.assign(static_cast<const char*>(inText), size_t(inLength));
    if (text == mText)
        return;
    mText = std::move(text);
    Refresh();
}

void LStaticText::SetText(ConstStringPtr inText) {
    SetDescriptor(inText);
}

// Copies what fits, without a terminator, but reports the full length: with 300 characters and a
// 100-byte buffer it copies 100 and sets outLength to 300. A caller can pass a null buffer to
// learn the size first.
void LStaticText::GetText(Ptr outBuffer, Size inBufferLength, Size* outLength) const {
    if (outBuffer && inBufferLength > 0)
        std::memcpy(outBuffer, mText.data(),
                    std::min<size_t>(mText.size(), size_t(inBufferLength)));
    if (outLength)
        *outLength = Size(mText.size());
}

// ---- edit field ----

LEditField::LEditField() : LCommander(GetDefaultCommander()) {}

LEditField::LEditField(LStream* inStream) : LPane(inStream), LCommander(GetDefaultCommander()) {
    // The limit of 255 keeps the whole text within what a Str255 descriptor can hold.
    mMaxChars = SInt16(std::clamp<SInt32>(inStream->ReadInt("maxChars", 255), 0, 255));
    mText = inStream->ReadText("text").substr(0, size_t(mMaxChars));
}

StringPtr LEditField::GetDescriptor(Str255 outDescriptor) const {
    PP::StringToPStr(mText, outDescriptor);
    return outDescriptor;
}

void LEditField::SetDescriptor(ConstStringPtr inDescriptor) {
    // Longer text is cut to mMaxChars, the same limit that typing obeys.
    mText = PP::PStrToString(inDescriptor).substr(0, size_t(mMaxChars));
    Refresh();
}

void LEditField::ClickSelf(const SMouseDownEvent&) {
    SwitchTarget(this);
    Refresh();
}

// Edits happen at the end of the text only. Command-key combinations and control characters other
// than backspace are left to LCommander.
Boolean LEditField::HandleKeyPress(const EventRecord& inKeyEvent) {
    UInt8 c = UInt8(inKeyEvent.message & charCodeMask);
    if (inKeyEvent.modifiers & cmdKey)
        return LCommander::HandleKeyPress(inKeyEvent);
    if (c == 0x08) { // backspace
        if (!mText.empty())
            mText.pop_back();
    } else if (c >= 0x20 && c != 0x7F) {
        // In a full field the character is dropped, yet the key still counts as handled.
        if (SInt32(mText.size()) < mMaxChars)
            mText.push_back(char(c));
    } else {
        return LCommander::HandleKeyPress(inKeyEvent);
    }
    Refresh();
    return true;
}

// ---- text view ----

LTextEditView::LTextEditView() : LCommander(GetDefaultCommander()) {}

LTextEditView::LTextEditView(LStream* inStream)
    : LView(inStream), LCommander(GetDefaultCommander()) {
    mText = inStream->ReadText("text");
    mEditable = inStream->ReadBool("editable", false);
    mTextSize = SInt16(std::clamp<SInt32>(inStream->ReadInt("size", 12), 6, 72));
}

// Adds at the end of the text. Null or a length of 0 adds nothing but still refreshes on request,
// which SetTextPtr relies on to show emptied text.
void LTextEditView::Insert(const void* inText, SInt32 inLength, StScrpHandle, Boolean inRefresh) {
    if (inText && inLength > 0)
        mText.append(static_cast<const char*>(inText), size_t(inLength));
    ScrollTo(mScrollTop);
    if (inRefresh)
        Refresh();
}

void LTextEditView::SetTextPtr(const void* inText, SInt32 inLength) {
    mText.clear();
    mScrollTop = 0;
    Insert(inText, inLength, nullptr, true);
}

StringPtr LTextEditView::GetDescriptor(Str255 outDescriptor) const {
    PP::StringToPStr(mText, outDescriptor);
    return outDescriptor;
}

void LTextEditView::SetDescriptor(ConstStringPtr inDescriptor) {
    std::string text = PP::PStrToString(inDescriptor);
    SetTextPtr(text.data(), SInt32(text.size()));
}

SInt16 LTextEditView::GetLineHeight() const {
    return PP::TextLineHeight(mTextSize);
}

SInt32 LTextEditView::GetTextHeight() const {
    return PP::TextHeight(mWidth, mText, mTextSize);
}

SInt32 LTextEditView::GetMaxScroll() const {
    // Text 500 high in a frame 200 high can scroll by 300; text that fits gives 0.
    return std::max<SInt32>(0, GetTextHeight() - mHeight);
}

void LTextEditView::ScrollTo(SInt32 inTop) {
    // Clamping here lets callers pass a position out of range, and lets them pass the current one
    // just to bring it back into range after the text or frame has changed.
    SInt32 top = std::clamp<SInt32>(inTop, 0, GetMaxScroll());
    if (top == mScrollTop)
        return;
    mScrollTop = top;
    Refresh();
    // The scroll bar belongs to the scroller, so it has to be redrawn as well for the thumb to
    // move.
    if (auto* scroller = dynamic_cast<LScrollerView*>(mSuperView))
        scroller->Refresh();
}

void LTextEditView::ResizeFrameTo(SInt16 inWidth, SInt16 inHeight, Boolean inRefresh) {
    LView::ResizeFrameTo(inWidth, inHeight, inRefresh);
    ScrollTo(mScrollTop); // the wrap, and so the furthest position, may have changed
}

void LTextEditView::ClickSelf(const SMouseDownEvent&) {
    SwitchTarget(this);
}

Boolean LTextEditView::HandleKeyPress(const EventRecord& inKeyEvent) {
    UInt8 c = UInt8(inKeyEvent.message & charCodeMask);
    if (inKeyEvent.modifiers & cmdKey)
        return LCommander::HandleKeyPress(inKeyEvent);
    SInt32 line = GetLineHeight();
    SInt32 page = std::max<SInt32>(line, mHeight - line);
    // These keys scroll whether or not the text is editable, and count as handled even at either
    // end.
    switch (c) {
    case 0x1E: // up arrow
        ScrollBy(-line);
        return true;
    case 0x1F: // down arrow
        ScrollBy(line);
        return true;
    case 0x0B: // page up
        ScrollBy(-page);
        return true;
    case 0x0C: // page down
        ScrollBy(page);
        return true;
    case 0x01: // home
        ScrollTo(0);
        return true;
    case 0x04: // end
        ScrollTo(GetMaxScroll());
        return true;
    default:
        break;
    }
    // Return is accepted here, unlike in LEditField, since this view holds more than one line.
    if (mEditable && (c == 0x0D || (c >= 0x20 && c != 0x7F))) {
        char ch = char(c);
        Insert(&ch, 1, nullptr, true);
        return true;
    }
    if (mEditable && c == 0x08 && !mText.empty()) {
        mText.pop_back();
        // The shorter text may have lowered the furthest position, so the current one is clamped
        // again.
        ScrollTo(mScrollTop);
        Refresh();
        return true;
    }
    return LCommander::HandleKeyPress(inKeyEvent);
}

// ---- scroller ----

LScrollerView::LScrollerView(LStream* inStream) : LView(inStream) {
    mBarWidth = SInt16(std::clamp<SInt32>(inStream->ReadInt("barWidth", 15), 8, 40));
}

// Looks only at direct sub panes and takes the first text view. The search is repeated on each
// call, so no pointer is kept to a view that may be removed; callers must handle null.
LTextEditView* LScrollerView::GetScrollingView() const {
    for (LPane* p : mSubPanes)
        if (auto* t = dynamic_cast<LTextEditView*>(p))
            return t;
    return nullptr;
}

Rect LScrollerView::GetScrollBarRect() const {
    Rect frame;
    CalcLocalFrameRect(frame);
    // The bar is the right-hand strip: a frame from 0 to 300 with a width of 15 starts it at 285.
    // In a frame narrower than the bar, the bar takes the full width.
    frame.left = SInt16(std::max<SInt32>(frame.left, frame.right - mBarWidth));
    return frame;
}

SInt32 LScrollerView::GetValue() const {
    LTextEditView* t = GetScrollingView();
    return t ? t->GetValue() : 0;
}

SInt32 LScrollerView::GetMaxValue() const {
    LTextEditView* t = GetScrollingView();
    return t ? t->GetMaxScroll() : 0;
}

LPane* LScrollerView::FindHitPane(Point inWhereLocal) {
    if (!IsVisibleSelf() || !Contains(inWhereLocal.h, inWhereLocal.v))
        return nullptr;
    Rect bar = GetScrollBarRect();
    // The strip goes to the scroller even where the text view extends beneath it.
    if (inWhereLocal.h >= bar.left)
        return this;
    return LView::FindHitPane(inWhereLocal);
}

// Finds the part of the bar that was pressed, then either drags the thumb or scrolls one step and
// repeats it while the mouse is held. The pressed part and the starting point are kept in members
// for ClickUp to finish a thumb drag.
void LScrollerView::ClickSelf(const SMouseDownEvent& inMouseDown) {
    LTextEditView* t = GetScrollingView();
    if (t == nullptr)
        return;
    SDimension16 size;
    t->GetFrameSize(size);
    SInt16 part = PP::ScrollBarPart(GetScrollBarRect(), t->GetValue(), size.height,
                                    t->GetTextHeight(), inMouseDown.whereLocal);
    SInt32 line = t->GetLineHeight();
    SInt32 page = std::max<SInt32>(line, size.height - line);
    mPressedPart = part;
    mDragFrom = inMouseDown.whereLocal;
    // A drag is measured from this value and point, not from the previous move, so rounding does
    // not add up over many small moves.
    mDragStartValue = t->GetValue();
    SInt32 step = 0;
    switch (part) {
    case PP::kBarUpArrow:
        step = -line;
        break;
    case PP::kBarDownArrow:
        step = line;
        break;
    case PP::kBarPageUp:
        step = -page;
        break;
    case PP::kBarPageDown:
        step = page;
        break;
    case PP::kBarThumb: {
        // The thumb follows the mouse while it is held (where the display can tell).
        std::shared_ptr<bool> alive = AliveToken();
        PP::TrackMouse(GetWindow(), [this, alive, t, size](Point inWhere) {
            // The token is tested before the members are used, and t is compared before it is
            // called, because the pane or its text view may go away during tracking.
            if (*alive && GetScrollingView() == t)
                t->ScrollTo(PP::ScrollBarDrag(GetScrollBarRect(), mDragStartValue, size.height,
                                              t->GetTextHeight(), mDragFrom, inWhere));
        });
        break;
    }
    default:
        break;
    }
    if (step != 0) {
        t->ScrollBy(step);
        // Held down, an arrow or page area repeats after a short delay while the mouse
        // stays over it.
        std::shared_ptr<bool> alive = AliveToken();
        // Ticks are about 1/60 second: the first repeat waits about a third of a second, later
        // ones 3 ticks, or a twentieth.
        UInt32 nextTicks = TickCount() + 20;
        // nextTicks is captured by reference, so this callback may run only while ClickSelf is
        // still active.
        PP::TrackMouse(GetWindow(), [this, alive, t, size, part, step, &nextTicks](Point inWhere) {
            if (!*alive || GetScrollingView() != t || TickCount() < nextTicks)
                return;
            nextTicks = TickCount() + 3;
            // The part is worked out anew from the current value, so paging stops once the thumb
            // has reached the mouse.
            if (PP::ScrollBarPart(GetScrollBarRect(), t->GetValue(), size.height,
                                  t->GetTextHeight(), inWhere) == part)
                t->ScrollBy(step);
        });
    }
    Refresh();
}

void LScrollerView::ClickUp(const EventRecord&, Point inWhereLocal) {
    SInt16 part = mPressedPart;
    // Cleared at once, so that another mouse up without a press does not move the text again.
    mPressedPart = 0;
    LTextEditView* t = GetScrollingView();
    if (t && part == PP::kBarThumb) {
        SDimension16 size;
        t->GetFrameSize(size);
        // Sets the final position from the release point, which also completes the drag where no
        // movement was reported during the press.
        t->ScrollTo(PP::ScrollBarDrag(GetScrollBarRect(), mDragStartValue, size.height,
                                      t->GetTextHeight(), mDragFrom, inWhereLocal));
    }
    Refresh();
}

// ---- boxes, pictures, icons ----

LGroupBox::LGroupBox(LStream* inStream) : LView(inStream) {
    // "title" is used when the layout gives no "text".
    mTitle = inStream->ReadText("text", inStream->ReadText("title"));
}

StringPtr LGroupBox::GetDescriptor(Str255 outDescriptor) const {
    PP::StringToPStr(mTitle, outDescriptor);
    return outDescriptor;
}

void LGroupBox::SetDescriptor(ConstStringPtr inDescriptor) {
    mTitle = PP::PStrToString(inDescriptor);
    Refresh();
}

LPicture::LPicture(LStream* inStream) : LView(inStream) {
    mPictureID = ResIDT(inStream->ReadInt("pict", 0));
}

void LPicture::SetPictureID(ResIDT inID) {
    mPictureID = inID;
    Refresh();
}

LIconPane::LIconPane(LStream* inStream) : LPane(inStream) {
    mIconID = ResIDT(inStream->ReadInt("icon", 0));
}

// ---- placeholder ----

LPlaceHolder::LPlaceHolder(LStream* inStream) : LView(inStream) {
    mAlignment = SInt16(inStream->ReadInt("align", kAlignNone));
}

// Puts a pane into this view and positions it once; a later resize does not run this alignment
// again. A null occupant only clears the record of the old one.
void LPlaceHolder::InstallOccupant(LPane* inOccupant, SInt16 inAlignment) {
    RemoveOccupant();
    if (inOccupant == nullptr)
        return;
    SInt16 align = inAlignment == kAlignDefault ? mAlignment : inAlignment;
    inOccupant->PutInside(this);
    SDimension16 size;
    inOccupant->GetFrameSize(size);
    if (align == kAlignCenter)
        inOccupant->PlaceInSuperFrameAt((mWidth - size.width) / 2, (mHeight - size.height) / 2,
                                        false);
    else
        inOccupant->PlaceInSuperFrameAt(0, 0, false);
    // Recorded after the move, so installing the present occupant again works: RemoveOccupant has
    // cleared the record, and PutInside finds the pane already in place.
    mOccupant = inOccupant;
    inOccupant->Refresh();
}

// Forgets the occupant and returns it without deleting it.
LPane* LPlaceHolder::RemoveOccupant() {
    LPane* old = mOccupant;
    mOccupant = nullptr;
    return old;
}

void LPlaceHolder::RemoveSubPane(LPane* inSub) {
    // Also reached from the destructor of LPane, so a deleted occupant leaves no stale pointer.
    if (inSub == mOccupant)
        mOccupant = nullptr;
    LView::RemoveSubPane(inSub);
}

// ---- multi-panel view ----

LMultiPanelView::LMultiPanelView(LStream* inStream) : LView(inStream) {
    mPanelIDs = inStream->ReadInts("panels");
    // Page numbers are SInt16 and start at 1, so the count must not exceed 32767.
    if (mPanelIDs.size() > 0x7FFF)
        mPanelIDs.resize(0x7FFF);
    // mPanels runs parallel to mPanelIDs; a null slot is a page that is not built at present.
    mPanels.assign(mPanelIDs.size(), nullptr);
    mInitialIndex = SInt16(inStream->ReadInt("panel", mPanelIDs.empty() ? 0 : 1));
}

void LMultiPanelView::FinishCreateSelf() {
    // A starting page outside the range is ignored here, whereas SwitchToPanel itself would throw.
    if (mInitialIndex >= 1 && mInitialIndex <= GetPanelCount())
        SwitchToPanel(mInitialIndex, false);
}

LView* LMultiPanelView::GetPanel(SInt16 inIndex) const {
    if (inIndex < 1 || inIndex > GetPanelCount())
        return nullptr;
    return mPanels[size_t(inIndex - 1)];
}

LView* LMultiPanelView::GetCurrentPanel() const {
    return GetPanel(mCurrentIndex);
}

// Shows page inIndex, building it if needed. The new page is built before the old one is touched,
// so if that throws, the old page stays visible and current.
void LMultiPanelView::SwitchToPanel(SInt16 inIndex, Boolean inDeletePrevious) {
    if (inIndex < 1 || inIndex > GetPanelCount())
        LException::Throw(err_NilPointer, "multi-panel view: no such page");
    // If the current page has been deleted its slot is null, and the same number builds it again.
    if (inIndex == mCurrentIndex && GetCurrentPanel())
        return;
    LView* previous = GetCurrentPanel();
    LView* next = GetPanel(inIndex);
    if (next == nullptr) {
        LCommander* commander = nullptr;
        // The new page's commander is the nearest one among this view and its super views; it
        // stays null if there is none.
        for (LPane* p = this; p && !commander; p = p->GetSuperView())
            commander = dynamic_cast<LCommander*>(p);
        next = UReanimator::CreateView(ResIDT(mPanelIDs[size_t(inIndex - 1)]), this, commander);
        if (next == nullptr)
            LException::Throw(err_NilPointer, "multi-panel view: page could not be built");
        // Hidden first, so that the Show below is a real change: on a visible pane Show returns at
        // once, without ShowSelf or a refresh.
        next->Hide();
        mPanels[size_t(inIndex - 1)] = next;
    }
    if (previous) {
        previous->Hide();
        if (inDeletePrevious)
            delete previous; // clears its slot
    }
    mCurrentIndex = inIndex;
    next->Show();
    Refresh();
}

void LMultiPanelView::RemoveSubPane(LPane* inSub) {
    // With the slot empty, the next SwitchToPanel to this page builds it afresh.
    for (auto& p : mPanels)
        if (p == inSub)
            p = nullptr;
    LView::RemoveSubPane(inSub);
}

// ---- tab group ----

LTabGroup::LTabGroup() : LCommander(GetDefaultCommander()) {}

LTabGroup::LTabGroup(LStream* inStream) : LView(inStream), LCommander(GetDefaultCommander()) {}

Boolean LTabGroup::HandleKeyPress(const EventRecord& inKeyEvent) {
    if ((inKeyEvent.message & charCodeMask) != 0x09)
        return LCommander::HandleKeyPress(inKeyEvent);
    std::vector<LCommander*> fields;
    // Hidden or disabled fields are left out, as are commanders that are not panes, so Tab cannot
    // land on them.
    for (LCommander* c : GetSubCommanders())
        if (auto* p = dynamic_cast<LPane*>(c); p && p->IsVisible() && p->IsEnabled())
            fields.push_back(c);
    if (fields.empty())
        return true;
    auto at =
        std::find_if(fields.begin(), fields.end(), [](LCommander* c) { return c->IsOnDuty(); });
    size_t i = at == fields.end() ? 0 : size_t(at - fields.begin());
    bool back = inKeyEvent.modifiers & shiftKey;
    size_t n = fields.size();
    // Wraps at both ends: of three fields, Tab goes from 2 to 0, and Shift-Tab from 0 to (0 + 3 -
    // 1) % 3 = 2. Adding n first keeps the unsigned value from going below zero. With no field on
    // duty, the first is chosen in either direction.
    size_t next = at == fields.end() ? 0 : (back ? (i + n - 1) % n : (i + 1) % n);
    SwitchTarget(fields[next]);
    return true;
}

// ---- attachments ----

LPaintAttachment::LPaintAttachment(UInt32 inColor)
    : LAttachment(msg_DrawOrPrint, true), mColor(inColor) {}

LPaintAttachment::LPaintAttachment(LStream* inStream)
    : LAttachment(msg_DrawOrPrint, inStream->ReadBool("executeHost", true)),
      mColor(UInt32(inStream->ReadInt("color", 0x00FFFFFF))) {}

// ioParam must point to a Rect; LPane::Draw passes the pane's frame with this message.
void LPaintAttachment::ExecuteSelf(MessageT, void* ioParam) {
    if (ioParam)
        PP::PaintFrame(*static_cast<const Rect*>(ioParam), mColor, false);
}

LBorderAttachment::LBorderAttachment(UInt32 inColor)
    : LAttachment(msg_DrawOrPrint, true), mColor(inColor) {}

LBorderAttachment::LBorderAttachment(LStream* inStream)
    : LAttachment(msg_DrawOrPrint, inStream->ReadBool("executeHost", true)),
      mColor(UInt32(inStream->ReadInt("color", 0))) {}

void LBorderAttachment::ExecuteSelf(MessageT, void* ioParam) {
    if (ioParam)
        PP::PaintFrame(*static_cast<const Rect*>(ioParam), mColor, true);
}

LYieldAttachment::LYieldAttachment(SInt32 inQuantum)
    : LAttachment(msg_Event, true), mQuantum(inQuantum) {}

void LYieldAttachment::ExecuteSelf(MessageT, void*) {
    // A negative quantum yields on each call. With 10, a yield at tick 100 makes calls before tick
    // 110 return at once.
    if (mQuantum >= 0) {
        UInt32 now = TickCount();
        if (now < mNextTicks)
            return;
        // Set before yielding, so the time spent in other threads counts towards the quantum.
        mNextTicks = now + UInt32(mQuantum);
    }
    LThread::Yield();
}

// ---- radio group ----

LRadioGroup::LRadioGroup() : LAttachment(msg_Nothing, true) {}

LRadioGroup::LRadioGroup(LStream* inStream) : LAttachment(msg_Nothing, true) {
    mButtonIDs = inStream->ReadInts("buttons");
}

LRadioGroup::~LRadioGroup() {
    // The group does not own its buttons; those that outlive it must not keep a pointer to it.
    for (LRadioButton* r : mRadios)
        r->mGroup = nullptr;
}

void LRadioGroup::AddRadio(LRadioButton* inRadio) {
    if (inRadio == nullptr || std::find(mRadios.begin(), mRadios.end(), inRadio) != mRadios.end())
        return;
    // A button belongs to one group at a time, so joining this one means leaving the other.
    if (inRadio->mGroup)
        inRadio->mGroup->RemoveRadio(inRadio);
    mRadios.push_back(inRadio);
    inRadio->mGroup = this;
    // A button that joins while on wins over the earlier ones; if several start on, the last one
    // added stays on.
    if (inRadio->GetValue())
        TurnOthersOff(inRadio);
}

void LRadioGroup::RemoveRadio(LRadioButton* inRadio) {
    auto at = std::find(mRadios.begin(), mRadios.end(), inRadio);
    if (at != mRadios.end()) {
        mRadios.erase(at);
        inRadio->mGroup = nullptr;
    }
}

// Null when no button is on, which can happen because removing the button that is on does not turn
// on another.
LRadioButton* LRadioGroup::GetCurrentRadio() const {
    for (LRadioButton* r : mRadios)
        if (r->GetValue())
            return r;
    return nullptr;
}

PaneIDT LRadioGroup::GetCurrentRadioID() const {
    LRadioButton* r = GetCurrentRadio();
    return r ? r->GetPaneID() : PaneIDT_Undefined;
}

void LRadioGroup::CollectButtons() {
    auto* host = dynamic_cast<LView*>(GetOwnerHost());
    if (host == nullptr)
        return;
    // Without a list of IDs, the radio buttons directly inside the host join. Listed IDs are
    // looked up with FindPaneByID, which views extend to their sub panes.
    if (mButtonIDs.empty()) {
        for (LPane* p : host->GetSubPanes())
            if (auto* r = dynamic_cast<LRadioButton*>(p))
                AddRadio(r);
        return;
    }
    for (PaneIDT id : mButtonIDs) {
        auto* r = dynamic_cast<LRadioButton*>(host->FindPaneByID(id));
        // A wrong ID stops the collection with an error; buttons listed before it have joined by
        // then.
        if (r == nullptr)
            throw LException(err_BadLayout, "radio group: pane " + std::to_string(id) +
                                                " is no radio button of its view");
        AddRadio(r);
    }
}

void LRadioGroup::TurnOthersOff(LRadioButton* inOn) {
    // Loops over a copy, so that a change to mRadios during SetValue does not invalidate the
    // iteration; buttons no longer in the group are not switched.
    std::vector<LRadioButton*> list = mRadios;
    for (LRadioButton* r : list)
        if (r != inOn && r->GetValue() &&
            std::find(mRadios.begin(), mRadios.end(), r) != mRadios.end())
            r->SetValue(0);
}
