// Panes: rectangles of a window that draw themselves, take clicks, and carry an ID, a
// descriptor and a value. A pane's frame is kept relative to its super view.
#pragma once

#include <Events.h>
#include <LAttachable.h>
#include <MacTypes.h>
#include <QuickDraw.h>

#include <memory>
#include <string>

class LView;
class LWindow;
class LStream;

struct SDimension16 {
    SInt16 width;
    SInt16 height;
};
struct SPoint32 {
    SInt32 h;
    SInt32 v;
};

struct SMouseDownEvent {
    EventRecord macEvent;
    Point whereLocal; // in the window's local coordinates
};

enum : PaneIDT { PaneIDT_Undefined = -1, PaneIDT_Unspecified = -2 };

class LPane : public virtual LAttachable {
public:
    enum { class_ID = FOUR_CHAR_CODE("pane") };

    LPane();
    explicit LPane(LStream* inStream);
    ~LPane() override;

    PaneIDT GetPaneID() const { return mPaneID; }
    void SetPaneID(PaneIDT inID) { mPaneID = inID; }
    SInt32 GetUserCon() const { return mUserCon; }
    void SetUserCon(SInt32 inUserCon) { mUserCon = inUserCon; }
    // The pane itself when its ID matches; views search their sub panes too.
    virtual LPane* FindPaneByID(PaneIDT inPaneID);

    // The class name that automation reports: the dynamic C++ class by default.
    virtual std::string GetClassName() const;

    virtual void Show();
    virtual void Hide();
    // Visible when the pane and every super view are.
    Boolean IsVisible() const;
    Boolean IsVisibleSelf() const { return mVisible; }
    virtual void Enable();
    virtual void Disable();
    Boolean IsEnabled() const;
    Boolean IsEnabledSelf() const { return mEnabled; }
    virtual void Activate() { mActive = true; }
    virtual void Deactivate() { mActive = false; }
    Boolean IsActive() const { return mActive; }

    virtual StringPtr GetDescriptor(Str255 outDescriptor) const;
    virtual void SetDescriptor(ConstStringPtr inDescriptor);
    virtual SInt32 GetValue() const { return 0; }
    virtual void SetValue(SInt32) {}

    // Frame: size, location in the super view, and rectangles derived from them.
    void GetFrameSize(SDimension16& outSize) const;
    void GetFrameLocation(SPoint32& outLocation) const; // in the window's coordinates
    virtual void ResizeFrameBy(SInt16 inWidthDelta, SInt16 inHeightDelta, Boolean inRefresh);
    virtual void ResizeFrameTo(SInt16 inWidth, SInt16 inHeight, Boolean inRefresh);
    virtual void MoveBy(SInt32 inHorizDelta, SInt32 inVertDelta, Boolean inRefresh);
    virtual void PlaceInSuperFrameAt(SInt32 inHoriz, SInt32 inVert, Boolean inRefresh);
    // The frame in the window's local coordinates; false when it is empty.
    Boolean CalcLocalFrameRect(Rect& outRect) const;
    Boolean CalcPortFrameRect(Rect& outRect) const { return CalcLocalFrameRect(outRect); }
    Boolean Contains(SInt32 inHoriz, SInt32 inVert) const;

    LView* GetSuperView() const { return mSuperView; }
    virtual void PutInside(LView* inView, Boolean inOrient = true);
    LWindow* GetWindow() const;

    // Drawing: Draw draws the pane when it is visible and meets the region (nil: the
    // whole window); Refresh asks for a redraw of the pane's frame at the next update.
    virtual void Draw(RgnHandle inSuperDrawRgnH);
    virtual void Refresh();
    void RefreshRect(const Rect& inRect);
    virtual void DontRefresh(Boolean = false) {}
    virtual Boolean FocusDraw(LPane* inSubPane = nullptr);

    // Called once the pane and everything in its layout have been built.
    void FinishCreate();

    // Clicks: Click handles a mouse down that hit this pane.
    virtual void Click(SMouseDownEvent& inMouseDown);
    // The deepest pane under a window-local point that takes clicks (this one or a sub).
    virtual LPane* FindHitPane(Point inWhereLocal);
    // A mouse up that ends a click which began in this pane.
    virtual void ClickUp(const EventRecord&, Point) {}

    // A token that turns false when the pane is deleted: callers that may lose the pane
    // while they run keep a copy.
    std::shared_ptr<bool> AliveToken() const { return mAlive; }

protected:
    virtual void FinishCreateSelf() {}
    virtual void DrawSelf() {}
    virtual void ClickSelf(const SMouseDownEvent&) {}
    virtual void ShowSelf() {}
    virtual void HideSelf() {}
    virtual void EnableSelf() {}
    virtual void DisableSelf() {}
    // Views use this to reach their sub panes.
    virtual void FinishCreateSubs() {}

    PaneIDT mPaneID = 0;
    SInt32 mLeft = 0; // in the super view
    SInt32 mTop = 0;
    SInt16 mWidth = 0;
    SInt16 mHeight = 0;
    Boolean mVisible = true;
    Boolean mEnabled = true;
    Boolean mActive = true;
    SInt32 mUserCon = 0;
    LView* mSuperView = nullptr;

private:
    std::shared_ptr<bool> mAlive;
    friend class LView;
};
