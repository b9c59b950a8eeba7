/*
 * Implements the value, title and click handling shared by controls, then the push button, radio
 * button and tabs built on them. A click runs from ClickSelf, which records the pressed part, to
 * ClickUp, which calls HotSpotResult if the mouse is released over the same part. HotSpotResult
 * either broadcasts the value message directly or goes through SetValue, which limits the value,
 * redraws and broadcasts only on a change. Listeners may delete the control during a broadcast, so
 * code that touches the control afterwards needs an alive token.
 */
#include "LControl.h"

#include "LException.h"
#include "LRadioGroup.h"
#include "LStream.h"
#include "LString.h"
#include "MouseTracking.h"

#include <appearance/UAppearance.h>

#include <algorithm>
#include <cstring>

LControl::LControl() = default;

LControl::LControl(LStream* inStream) : LView(inStream) {
    mValue = inStream->ReadInt("value", 0);
    mMinValue = inStream->ReadInt("min", 0);
    mMaxValue = inStream->ReadInt("max", 0);
    mValueMessage = inStream->ReadInt("message", 0);
    // The text under "title" serves as the default when "text" is absent.
    mTitle = inStream->ReadText("text", inStream->ReadText("title"));
}

void LControl::SetValue(SInt32 inValue) {
    // The minimum is applied last and wins when the range is empty: with minimum 1 and maximum 0,
    // a value of 5 becomes 0 and then 1.
    inValue = std::max(mMinValue, std::min(mMaxValue, inValue));
    if (inValue == mValue)
        return;
    mValue = inValue;
    Refresh();
    BroadcastValueMessage();
}

void LControl::SetMinValue(SInt32 inMinValue) {
    mMinValue = inMinValue;
    if (mValue < mMinValue)
        SetValue(mMinValue);
    Refresh();
}

void LControl::SetMaxValue(SInt32 inMaxValue) {
    // Stored before SetValue is called, because SetValue limits against it.
    mMaxValue = inMaxValue;
    if (mValue > mMaxValue)
        SetValue(mMaxValue);
    Refresh();
}

void LControl::BroadcastValueMessage() {
    if (mValueMessage != msg_Nothing) {
        // Listeners get a pointer to a local copy: writing to it does not change mValue, and it
        // stays valid if a listener deletes the control.
        SInt32 value = mValue;
        BroadcastMessage(mValueMessage, &value);
    }
}

StringPtr LControl::GetDescriptor(Str255 outDescriptor) const {
    PP::StringToPStr(mTitle, outDescriptor);
    return outDescriptor;
}

void LControl::SetDescriptor(ConstStringPtr inDescriptor) {
    mTitle = PP::PStrToString(inDescriptor);
    Refresh();
}

void LControl::SetDataTag(SInt16, FourCharCode, Size, void*) {}

void LControl::GetDataTag(SInt16, FourCharCode, Size, void*, Size* outDataSize) {
    if (outDataSize)
        *outDataSize = 0;
}

SInt16 LControl::FindHotSpot(Point inWhereLocal) const {
    // The whole control is one part, number 1.
    return Contains(inWhereLocal.h, inWhereLocal.v) ? 1 : 0;
}

void LControl::ClickSelf(const SMouseDownEvent& inMouseDown) {
    mPressedPart = FindHotSpot(inMouseDown.whereLocal);
    mPressedInside = true;
    if (mPressedPart == 0)
        return;
    Refresh();
    // The highlight follows the mouse in and out of the part until the button is up.
    std::shared_ptr<bool> alive = AliveToken();
    PP::TrackMouse(GetWindow(), [this, alive](Point inWhere) {
        if (!*alive)
            return;
        Boolean inside = FindHotSpot(inWhere) == mPressedPart;
        // Redraws only when the mouse crosses the edge of the part, not on every move.
        if (inside != mPressedInside) {
            mPressedInside = inside;
            Refresh();
        }
    });
}

void LControl::ClickUp(const EventRecord&, Point inWhereLocal) {
    SInt16 part = mPressedPart;
    // Cleared before Refresh so that the control is no longer drawn as pressed, whether or not the
    // click counts.
    mPressedPart = 0;
    if (part == 0)
        return;
    Refresh();
    // The action comes last, since its listeners may delete the control.
    if (FindHotSpot(inWhereLocal) == part && IsEnabled())
        HotSpotResult(part);
}

void LControl::SimulateHotSpotClick(SInt16 inHotSpot) {
    if (IsEnabled())
        HotSpotResult(inHotSpot);
}

void LControl::HotSpotResult(SInt16) {
    BroadcastValueMessage();
}

LPane* LControl::FindHitPane(Point inWhereLocal) {
    // A control takes its own clicks; only views that host pages look further.
    return LPane::FindHitPane(inWhereLocal);
}

LPushButton::LPushButton(LStream* inStream) : LControl(inStream) {
    mIsDefault = inStream->ReadBool("default", false);
}

void LPushButton::HotSpotResult(SInt16) {
    BroadcastValueMessage();
}

LRadioButton::LRadioButton() {
    // With the inherited maximum of 0, SetValue(1) would be limited back to 0 and the button could
    // not turn on.
    mMaxValue = 1;
}

LRadioButton::LRadioButton(LStream* inStream) : LControl(inStream) {
    mMinValue = 0;
    mMaxValue = 1;
    mValue = mValue ? 1 : 0;
}

LRadioButton::~LRadioButton() {
    // The group must drop its pointer to this button before the button is gone.
    if (mGroup)
        mGroup->RemoveRadio(this);
}

void LRadioButton::SetValue(SInt32 inValue) {
    inValue = inValue ? 1 : 0;
    if (inValue == mValue)
        return;
    // LControl::SetValue broadcasts, and a listener may delete this button; the token is checked
    // before mGroup is read. Turning a button off does not involve the group.
    std::shared_ptr<bool> alive = AliveToken();
    LControl::SetValue(inValue);
    if (*alive && inValue == 1 && mGroup)
        mGroup->TurnOthersOff(this);
}

void LRadioButton::HotSpotResult(SInt16) {
    // Clicking a button that is already on does nothing, so it sends no message and cannot be
    // turned off by a click.
    if (mValue == 0)
        SetValue(1);
}

LTabsControl::LTabsControl() {
    mValue = 1;
    mMinValue = 1;
}

LTabsControl::LTabsControl(LStream* inStream) : LControlView(inStream) {
    // Read again because tabs count from 1, while LControl's constructor uses 0 for absent
    // entries.
    mMinValue = inStream->ReadInt("min", 1);
    mValue = inStream->ReadInt("value", 1);
    // The limit of 1000 bounds the titles made for a large "max"; mMaxValue itself is not reduced.
    for (SInt32 i = 0; i < mMaxValue && i < 1000; ++i)
        mTitles.emplace_back();
    SInt32 i = 0;
    for (auto& t : mTitles) {
        ++i;
        // Titles are read from "tab1", "tab2" and so on, matching the part codes.
        t = inStream->ReadText(("tab" + std::to_string(i)).c_str(), "");
    }
}

void LTabsControl::SetMaxValue(SInt32 inMaxValue) {
    inMaxValue = std::max<SInt32>(0, inMaxValue);
    // Tabs that remain keep their titles and new ones start empty.
    mTitles.resize(size_t(std::min<SInt32>(inMaxValue, 1000)));
    LControlView::SetMaxValue(inMaxValue);
}

void LTabsControl::SetDataTag(SInt16 inPartCode, FourCharCode inTag, Size inDataSize,
                              void* inDataPtr) {
    if (inTag != kControlTabInfoTag || inPartCode < 1 || inPartCode > SInt32(mTitles.size()) ||
        inDataPtr == nullptr || inDataSize < 5)
        return;
    const auto* bytes = static_cast<const UInt8*>(inDataPtr);
    // The text follows two 2-byte fields and a length byte, so it starts at byte 5. Its length is
    // cut to the data given: with 8 bytes and a length byte of 10, 3 characters are taken.
    size_t len = std::min<size_t>(bytes[4], size_t(inDataSize) - 5);
    mTitles[size_t(inPartCode - 1)].assign(reinterpret_cast<const char*>(bytes + 5), len);
    Refresh();
}

void LTabsControl::GetDataTag(SInt16 inPartCode, FourCharCode inTag, Size inBufferSize,
                              void* outDataPtr, Size* outDataSize) {
    // Set first, so that a refused request reports 0 bytes. Unlike SetDataTag, this needs room for
    // the whole record.
    if (outDataSize)
        *outDataSize = 0;
    if (inTag != kControlTabInfoTag || inPartCode < 1 || inPartCode > SInt32(mTitles.size()) ||
        outDataPtr == nullptr || inBufferSize < Size(sizeof(ControlTabInfoRec)))
        return;
    ControlTabInfoRec rec{};
    PP::StringToPStr(mTitles[size_t(inPartCode - 1)], rec.name);
    std::memcpy(outDataPtr, &rec, sizeof rec);
    if (outDataSize)
        *outDataSize = sizeof rec;
}

void LTabsControl::HotSpotResult(SInt16 inHotSpot) {
    // The part code is the tab number, so it becomes the value; clicking the selected tab
    // broadcasts nothing.
    SetValue(inHotSpot);
}

LPane* LTabsControl::FindHitPane(Point inWhereLocal) {
    // The tab row belongs to the control; below it, panes inside it take clicks.
    if (!IsVisibleSelf() || !Contains(inWhereLocal.h, inWhereLocal.v))
        return nullptr;
    if (FindHotSpot(inWhereLocal))
        return this;
    // Calls LView's version because LControl's would not look at the panes inside.
    return LView::FindHitPane(inWhereLocal);
}
