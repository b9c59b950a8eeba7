/*
 * Keeps a pane's frame, state and place in the view tree, and carries out drawing, hit testing and
 * clicks on top of them. Questions about visibility, position and the window are answered by
 * walking up the super views, so nothing has to be updated when a parent moves or hides. Changes
 * call Refresh, which passes the frame to the window for a later redraw. Draw and Click run the
 * attachments first, and these can keep the pane's own handler from running.
 */
#include "LPane.h"

#include "LStream.h"
#include "LString.h"
#include "LView.h"
#include "LWindow.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

LPane::LPane() : mAlive(std::make_shared<bool>(true)) {}

LPane::LPane(LStream* inStream) : LPane() {
    static const SInt32 noFrame[4] = {0, 0, 0, 0};
    SInt32 frame[4];
    inStream->ReadFrame("frame", frame, noFrame);
    mPaneID = inStream->ReadInt("id", 0);
    mLeft = frame[0];
    mTop = frame[1];
    mWidth = SInt16(frame[2]);
    mHeight = SInt16(frame[3]);
    mVisible = inStream->ReadBool("visible", true);
    mEnabled = inStream->ReadBool("enabled", true);
    mUserCon = inStream->ReadInt("userCon", 0);
}

LPane::~LPane() {
    *mAlive = false;
    // Lets the super view drop its pointer, along with extra records that its override keeps, such
    // as the occupant of an LPlaceHolder.
    if (mSuperView)
        mSuperView->RemoveSubPane(this);
}

LPane* LPane::FindPaneByID(PaneIDT inPaneID) {
    return mPaneID == inPaneID ? this : nullptr;
}

std::string LPane::GetClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence the free below; on failure it is null and
    // the mangled name is used.
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : mangled;
    std::free(name);
    // The class itself, without the namespaces around it.
    if (result.find('<') == std::string::npos) {
        // Template names are left whole, because their last "::" may lie inside the arguments.
        size_t colons = result.rfind("::");
        if (colons != std::string::npos)
            result.erase(0, colons + 2);
    }
    return result;
}

Boolean LPane::IsVisible() const {
    for (const LPane* p = this; p; p = p->mSuperView)
        if (!p->mVisible)
            return false;
    return true;
}

Boolean LPane::IsEnabled() const {
    for (const LPane* p = this; p; p = p->mSuperView)
        if (!p->mEnabled)
            return false;
    return true;
}

void LPane::Show() {
    if (mVisible)
        return;
    mVisible = true;
    ShowSelf();
    Refresh();
}

void LPane::Hide() {
    if (!mVisible)
        return;
    // Must come before mVisible is cleared: Refresh does nothing for a hidden pane, and the old
    // image would stay on screen.
    Refresh();
    mVisible = false;
    HideSelf();
}

void LPane::Enable() {
    if (mEnabled)
        return;
    mEnabled = true;
    EnableSelf();
    Refresh();
}

void LPane::Disable() {
    if (!mEnabled)
        return;
    mEnabled = false;
    DisableSelf();
    Refresh();
}

StringPtr LPane::GetDescriptor(Str255 outDescriptor) const {
    outDescriptor[0] = 0;
    return outDescriptor;
}

void LPane::SetDescriptor(ConstStringPtr) {}

void LPane::GetFrameSize(SDimension16& outSize) const {
    outSize.width = mWidth;
    outSize.height = mHeight;
}

void LPane::GetFrameLocation(SPoint32& outLocation) const {
    SInt32 h = 0, v = 0;
    // The topmost pane adds nothing, since its own position is not part of window coordinates. A
    // pane at left 10 in a view at left 100 of the window gives 110.
    for (const LPane* p = this; p && p->mSuperView; p = p->mSuperView) {
        h += p->mLeft;
        v += p->mTop;
    }
    outLocation.h = h;
    outLocation.v = v;
}

void LPane::ResizeFrameBy(SInt16 inWidthDelta, SInt16 inHeightDelta, Boolean inRefresh) {
    ResizeFrameTo(SInt16(std::max(0, mWidth + inWidthDelta)),
                  SInt16(std::max(0, mHeight + inHeightDelta)), inRefresh);
}

void LPane::ResizeFrameTo(SInt16 inWidth, SInt16 inHeight, Boolean inRefresh) {
    // Refreshing before and after the change covers both the old and the new area.
    if (inRefresh)
        Refresh();
    mWidth = std::max<SInt16>(0, inWidth);
    mHeight = std::max<SInt16>(0, inHeight);
    if (inRefresh)
        Refresh();
}

void LPane::MoveBy(SInt32 inHorizDelta, SInt32 inVertDelta, Boolean inRefresh) {
    if (inRefresh)
        Refresh();
    mLeft += inHorizDelta;
    mTop += inVertDelta;
    if (inRefresh)
        Refresh();
}

void LPane::PlaceInSuperFrameAt(SInt32 inHoriz, SInt32 inVert, Boolean inRefresh) {
    MoveBy(inHoriz - mLeft, inVert - mTop, inRefresh);
}

Boolean LPane::CalcLocalFrameRect(Rect& outRect) const {
    SPoint32 at;
    GetFrameLocation(at);
    // Rect holds 16-bit values, so a far-off position is pinned to the limit instead of wrapping
    // round to the other side.
    auto clamp = [](SInt32 x) { return SInt16(std::clamp<SInt32>(x, -32767, 32767)); };
    outRect.left = clamp(at.h);
    outRect.top = clamp(at.v);
    outRect.right = clamp(at.h + mWidth);
    outRect.bottom = clamp(at.v + mHeight);
    return mWidth > 0 && mHeight > 0;
}

Boolean LPane::Contains(SInt32 inHoriz, SInt32 inVert) const {
    Rect r;
    CalcLocalFrameRect(r);
    // Right and bottom are exclusive: left 10 with width 20 covers 10 to 29, so adjoining panes do
    // not share a point and an empty frame contains none.
    return inHoriz >= r.left && inHoriz < r.right && inVert >= r.top && inVert < r.bottom;
}

void LPane::PutInside(LView* inView, Boolean) {
    if (mSuperView == inView)
        return;
    // The old view lets go first, so the pane is not listed in two views; a null inView leaves it
    // detached.
    if (mSuperView)
        mSuperView->RemoveSubPane(this);
    if (inView)
        inView->AddSubPane(this);
}

LWindow* LPane::GetWindow() const {
    const LPane* p = this;
    while (p->mSuperView)
        p = p->mSuperView;
    // Null when the topmost pane is not a window, as in a tree that has not been attached yet.
    return dynamic_cast<LWindow*>(const_cast<LPane*>(p));
}

void LPane::Draw(RgnHandle inSuperDrawRgnH) {
    Rect frame;
    if (!IsVisible() || !CalcLocalFrameRect(frame))
        return;
    if (inSuperDrawRgnH && *inSuperDrawRgnH) {
        // Only the region's bounding box is tested, so a pane in a gap of the region is still
        // drawn.
        const Rect& b = (*inSuperDrawRgnH)->rgnBBox;
        if (frame.right <= b.left || frame.left >= b.right || frame.bottom <= b.top ||
            frame.top >= b.bottom)
            return;
    }
    if (FocusDraw()) {
        // The attachments receive the address of frame, which paint and border attachments read as
        // a Rect.
        if (ExecuteAttachments(msg_DrawOrPrint, &frame))
            DrawSelf();
    }
}

void LPane::Refresh() {
    Rect r;
    if (IsVisible() && CalcLocalFrameRect(r))
        RefreshRect(r);
}

void LPane::RefreshRect(const Rect& inRect) {
    if (LWindow* w = GetWindow())
        w->InvalPortRect(inRect);
}

Boolean LPane::FocusDraw(LPane*) {
    LWindow* w = GetWindow();
    return w && w->FocusPane(this);
}

void LPane::FinishCreate() {
    FinishCreateSubs();
    FinishCreateSelf();
}

void LPane::Click(SMouseDownEvent& inMouseDown) {
    // FindHitPane does not look at the enabled state, so a disabled pane is still hit and the
    // click ends here.
    if (!IsEnabled())
        return;
    if (ExecuteAttachments(msg_Click, &inMouseDown))
        ClickSelf(inMouseDown);
}

LPane* LPane::FindHitPane(Point inWhereLocal) {
    if (!mVisible || !Contains(inWhereLocal.h, inWhereLocal.v))
        return nullptr;
    return this;
}
