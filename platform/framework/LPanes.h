// The framework's other pane and view classes: texts, edit fields, the text view and
// its scroller, boxes, pictures, icons, the placeholder, the multi-panel view, the
// tab group, and the attachments that layouts may carry.
#pragma once

#include <LAttachable.h>
#include <LCommander.h>
#include <LControl.h>
#include <LView.h>

#include <string>
#include <vector>

typedef Handle StScrpHandle;

// A text pane; the text is its descriptor.
class LCaption : public LPane {
public:
    enum { class_ID = FOUR_CHAR_CODE("capt") };
    LCaption() = default;
    explicit LCaption(LStream* inStream);
    StringPtr GetDescriptor(Str255 outDescriptor) const override;
    void SetDescriptor(ConstStringPtr inDescriptor) override;
    const std::string& GetTextBytes() const { return mText; }

protected:
    void DrawSelf() override;
    std::string mText; // MacRoman, any length
    SInt16 mTextSize = 12;
    bool mBold = false;
    SInt16 mJust = 0;
};

class LStaticText : public LCaption {
public:
    enum { class_ID = FOUR_CHAR_CODE("stxt") };
    LStaticText() = default;
    explicit LStaticText(LStream* inStream) : LCaption(inStream) {}
    void SetText(const void* inText, Size inLength);
    void SetText(ConstStringPtr inText);
    // The text, cut to the buffer; its whole length in outLength.
    void GetText(Ptr outBuffer, Size inBufferLength, Size* outLength) const;
};

class LEditField : public LPane, public LCommander {
public:
    enum { class_ID = FOUR_CHAR_CODE("edit") };
    LEditField();
    explicit LEditField(LStream* inStream);
    StringPtr GetDescriptor(Str255 outDescriptor) const override;
    void SetDescriptor(ConstStringPtr inDescriptor) override;
    Boolean HandleKeyPress(const EventRecord& inKeyEvent) override;

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void DrawSelf() override;
    std::string mText;
    SInt16 mMaxChars = 255;
};

// A multi-line text, wrapped to the frame's width and scrolled vertically. Its value
// is the scroll position in pixels; its maximum the furthest position.
class LTextEditView : public LView, public LCommander {
public:
    enum { class_ID = FOUR_CHAR_CODE("txtv") };
    LTextEditView();
    explicit LTextEditView(LStream* inStream);

    // Inserts at the end of the text (the insertion point); inStyle is ignored.
    virtual void Insert(const void* inText, SInt32 inLength, StScrpHandle inStyle = nullptr,
                        Boolean inRefresh = false);
    void SetTextPtr(const void* inText, SInt32 inLength);
    const std::string& GetTextBytes() const { return mText; }
    StringPtr GetDescriptor(Str255 outDescriptor) const override;
    void SetDescriptor(ConstStringPtr inDescriptor) override;
    SInt32 GetValue() const override { return mScrollTop; }
    void SetValue(SInt32 inValue) override { ScrollTo(inValue); }
    SInt32 GetMaxScroll() const;
    SInt32 GetTextHeight() const;
    void ScrollTo(SInt32 inTop);
    void ScrollBy(SInt32 inDelta) { ScrollTo(mScrollTop + inDelta); }
    SInt16 GetLineHeight() const;
    void ResizeFrameTo(SInt16 inWidth, SInt16 inHeight, Boolean inRefresh) override;
    Boolean HandleKeyPress(const EventRecord& inKeyEvent) override;
    Boolean IsEditable() const { return mEditable; }

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void DrawSelf() override;
    std::string mText; // MacRoman; CR breaks lines
    SInt32 mScrollTop = 0;
    Boolean mEditable = false;
    SInt16 mTextSize = 12;
};

// A view with a vertical scroll bar along its right edge that scrolls the text view
// inside it.
class LScrollerView : public LView {
public:
    enum { class_ID = FOUR_CHAR_CODE("sclv") };
    LScrollerView() = default;
    explicit LScrollerView(LStream* inStream);
    LTextEditView* GetScrollingView() const;
    // The scroll bar, in window-local coordinates.
    Rect GetScrollBarRect() const;
    SInt32 GetValue() const override;
    SInt32 GetMaxValue() const;

    void ClickUp(const EventRecord& inEvent, Point inWhereLocal) override;

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void DrawSelf() override;
    LPane* FindHitPane(Point inWhereLocal) override;
    SInt16 mBarWidth = 15;
    SInt16 mPressedPart = 0; // the scroll bar part under a mouse down, until the mouse up
    Point mDragFrom{0, 0};
    SInt32 mDragStartValue = 0;
};

class LGroupBox : public LView {
public:
    enum { class_ID = FOUR_CHAR_CODE("gbox") };
    LGroupBox() = default;
    explicit LGroupBox(LStream* inStream);
    StringPtr GetDescriptor(Str255 outDescriptor) const override;
    void SetDescriptor(ConstStringPtr inDescriptor) override;

protected:
    void DrawSelf() override;
    std::string mTitle;
};

// Draws the picture ('PICT' resource "pict") at its top left.
class LPicture : public LView {
public:
    enum { class_ID = FOUR_CHAR_CODE("pict") };
    LPicture() = default;
    explicit LPicture(LStream* inStream);
    ResIDT GetPictureID() const { return mPictureID; }
    void SetPictureID(ResIDT inID);

protected:
    void DrawSelf() override;
    ResIDT mPictureID = 0;
};

class LIconPane : public LPane {
public:
    enum { class_ID = FOUR_CHAR_CODE("icnp") };
    LIconPane() = default;
    explicit LIconPane(LStream* inStream);
    ResIDT GetIconID() const { return mIconID; }
    void SetIconID(ResIDT inID) { mIconID = inID; }

protected:
    void DrawSelf() override;
    ResIDT mIconID = 0;
};

// Hosts one occupant pane at a time, placed at its top left (or centred, by the
// alignment), without owning it.
class LPlaceHolder : public LView {
public:
    enum { class_ID = FOUR_CHAR_CODE("plhd") };
    enum : SInt16 { kAlignNone = 0, kAlignCenter = 1, kAlignDefault = -1 };
    LPlaceHolder() = default;
    explicit LPlaceHolder(LStream* inStream);
    // Releases the former occupant and takes inOccupant inside; inAlignment -1 takes
    // the placeholder's own alignment.
    void InstallOccupant(LPane* inOccupant, SInt16 inAlignment = kAlignDefault);
    // Gives the occupant back (it stays where it is) and returns it.
    LPane* RemoveOccupant();
    LPane* GetOccupant() const { return mOccupant; }
    void RemoveSubPane(LPane* inSub) override;

private:
    LPane* mOccupant = nullptr;
    SInt16 mAlignment = kAlignNone;
};

// Pages built from layouts ("panels": [layout IDs]), one shown at a time, indices
// from 1.
class LMultiPanelView : public LView {
public:
    enum { class_ID = FOUR_CHAR_CODE("mpvw") };
    LMultiPanelView() = default;
    explicit LMultiPanelView(LStream* inStream);
    // Shows page inIndex, built on first use; with inDeletePrevious the page shown
    // before is deleted, else it is kept hidden for later.
    virtual void SwitchToPanel(SInt16 inIndex, Boolean inDeletePrevious = false);
    SInt16 GetCurrentIndex() const { return mCurrentIndex; }
    SInt16 GetPanelCount() const { return SInt16(mPanelIDs.size()); }
    LView* GetCurrentPanel() const;
    LView* GetPanel(SInt16 inIndex) const;
    void RemoveSubPane(LPane* inSub) override;

protected:
    void FinishCreateSelf() override;

private:
    std::vector<SInt32> mPanelIDs;
    std::vector<LView*> mPanels; // built pages, nil until built
    SInt16 mCurrentIndex = 0;
    SInt16 mInitialIndex = 0;
};

// Moves the target among the edit fields inside it with the Tab key.
class LTabGroup : public LView, public LCommander {
public:
    enum { class_ID = FOUR_CHAR_CODE("tabg") };
    LTabGroup();
    explicit LTabGroup(LStream* inStream);
    Boolean HandleKeyPress(const EventRecord& inKeyEvent) override;
};

// Undo is not offered: the undoer accepts its place in a layout and does nothing.
class LUndoer : public LAttachment {
public:
    enum { class_ID = FOUR_CHAR_CODE("undo") };
    LUndoer() : LAttachment(msg_AnyMessage, true) {}
    explicit LUndoer(LStream* inStream) : LAttachment(inStream) {}
};

// Paints its host's frame in a colour ("color": 0x00RRGGBB) before the host draws.
class LPaintAttachment : public LAttachment {
public:
    enum { class_ID = FOUR_CHAR_CODE("pnta") };
    explicit LPaintAttachment(UInt32 inColor = 0x00FFFFFF);
    explicit LPaintAttachment(LStream* inStream);

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;
    UInt32 mColor;
};

// Frames its host in a colour ("color", default black) after the host draws.
class LBorderAttachment : public LAttachment {
public:
    enum { class_ID = FOUR_CHAR_CODE("brda") };
    explicit LBorderAttachment(UInt32 inColor = 0);
    explicit LBorderAttachment(LStream* inStream);

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;
    UInt32 mColor;
};

// Yields to the other threads from its host's event handling: quantum -1 at every
// event, otherwise at most once every quantum ticks.
class LYieldAttachment : public LAttachment {
public:
    explicit LYieldAttachment(SInt32 inQuantum = -1);

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;
    SInt32 mQuantum;
    UInt32 mNextTicks = 0;
};
