// Controls: panes with a value between a minimum and a maximum that broadcast their
// value message to their listeners when the value changes or when they are pressed.
// Every control may also hold sub panes (the tabs control holds its pages).
#pragma once

#include <LBroadcaster.h>
#include <LView.h>

#include <string>
#include <vector>

class LRadioGroup;

class LControl : public LView, public LBroadcaster {
public:
    enum { class_ID = FOUR_CHAR_CODE("cntl") };

    LControl();
    explicit LControl(LStream* inStream);

    SInt32 GetValue() const override { return mValue; }
    void SetValue(SInt32 inValue) override;
    SInt32 GetMinValue() const { return mMinValue; }
    virtual void SetMinValue(SInt32 inMinValue);
    SInt32 GetMaxValue() const { return mMaxValue; }
    virtual void SetMaxValue(SInt32 inMaxValue);
    MessageT GetValueMessage() const { return mValueMessage; }
    void SetValueMessage(MessageT inMessage) { mValueMessage = inMessage; }
    // Broadcasts the value message with a pointer to the value (an SInt32).
    virtual void BroadcastValueMessage();

    StringPtr GetDescriptor(Str255 outDescriptor) const override;
    void SetDescriptor(ConstStringPtr inDescriptor) override;

    // Control data by part and tag; controls that keep none ignore it.
    virtual void SetDataTag(SInt16 inPartCode, FourCharCode inTag, Size inDataSize,
                            void* inDataPtr);
    virtual void GetDataTag(SInt16 inPartCode, FourCharCode inTag, Size inBufferSize,
                            void* outDataPtr, Size* outDataSize = nullptr);

    // The part of the control under a window-local point (0: none).
    virtual SInt16 FindHotSpot(Point inWhereLocal) const;
    // Pressed: the mouse went down in the control and is still over that part.
    Boolean IsPressed() const { return mPressedPart != 0 && mPressedInside; }
    void ClickUp(const EventRecord& inEvent, Point inWhereLocal) override;
    // Presses the control as a click would.
    virtual void SimulateHotSpotClick(SInt16 inHotSpot);

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    virtual void HotSpotResult(SInt16 inHotSpot);
    LPane* FindHitPane(Point inWhereLocal) override;

    SInt32 mValue = 0;
    SInt32 mMinValue = 0;
    SInt32 mMaxValue = 0;
    MessageT mValueMessage = 0;
    std::string mTitle; // MacRoman
    SInt16 mPressedPart = 0;
    Boolean mPressedInside = true;
};

typedef LControl LControlPane;

class LControlView : public LControl {
public:
    enum { class_ID = FOUR_CHAR_CODE("ctlv") };
    LControlView() = default;
    explicit LControlView(LStream* inStream) : LControl(inStream) {}
};

class LPushButton : public LControl {
public:
    enum { class_ID = FOUR_CHAR_CODE("push") };
    LPushButton() = default;
    explicit LPushButton(LStream* inStream);
    Boolean IsDefaultButton() const { return mIsDefault; }
    void SetDefaultButton(Boolean inDefault) { mIsDefault = inDefault; }

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 inHotSpot) override;
    Boolean mIsDefault = false;
};

class LStdButton : public LPushButton {
public:
    enum { class_ID = FOUR_CHAR_CODE("pbut") };
    LStdButton() = default;
    explicit LStdButton(LStream* inStream) : LPushButton(inStream) {}
};

class LRadioButton : public LControl {
public:
    enum { class_ID = FOUR_CHAR_CODE("rdbt") };
    LRadioButton();
    explicit LRadioButton(LStream* inStream);
    ~LRadioButton() override;
    void SetValue(SInt32 inValue) override;
    LRadioGroup* GetRadioGroup() const { return mGroup; }

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 inHotSpot) override;

private:
    friend class LRadioGroup;
    LRadioGroup* mGroup = nullptr;
};

// Tabs: the value is the selected tab (1 to the maximum, which is the tab count);
// SetDataTag with 'tabi' gives a tab its title.
class LTabsControl : public LControlView {
public:
    enum { class_ID = FOUR_CHAR_CODE("tabs") };
    LTabsControl();
    explicit LTabsControl(LStream* inStream);

    void SetMaxValue(SInt32 inMaxValue) override;
    void SetDataTag(SInt16 inPartCode, FourCharCode inTag, Size inDataSize,
                    void* inDataPtr) override;
    void GetDataTag(SInt16 inPartCode, FourCharCode inTag, Size inBufferSize, void* outDataPtr,
                    Size* outDataSize = nullptr) override;
    const std::vector<std::string>& GetTabTitles() const { return mTitles; }
    // Where tab inIndex (from 1) lies, in window-local coordinates; empty when none.
    Rect GetTabRect(SInt32 inIndex) const;
    SInt16 FindHotSpot(Point inWhereLocal) const override;

protected:
    void DrawSelf() override;
    void HotSpotResult(SInt16 inHotSpot) override;
    LPane* FindHitPane(Point inWhereLocal) override;

private:
    std::vector<std::string> mTitles;
};

enum : FourCharCode { kControlTabInfoTag = FOUR_CHAR_CODE("tabi") };

// The record that SetDataTag 'tabi' takes.
struct ControlTabInfoRec {
    SInt16 version;
    SInt16 iconSuiteID;
    Str255 name;
};
