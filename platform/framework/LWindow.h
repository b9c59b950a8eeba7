// Windows: the top view of a layout and a commander. Each owns a display window and a
// pixel buffer with a QuickDraw port over it; Refresh collects an update region that
// the event loop draws, pane by pane, and hands to the display.
#pragma once

#include <LCommander.h>
#include <LView.h>
#include <QDOffscreen.h>

#include <memory>
#include <vector>

namespace display {
class Window;
}

class LWindow : public LView, public LCommander {
public:
    enum { class_ID = FOUR_CHAR_CODE("wind") };
    // The largest window a layout may ask for, in points a side: more than any screen
    // shows (a 4K screen is 3840 by 2160), and the pixels a window keeps stay below
    // 150 MB however a layout is made.
    static constexpr SInt32 kMaxWindowSide = 4096;

    LWindow();
    explicit LWindow(LStream* inStream);
    ~LWindow() override;

    // Builds the window of a layout and its panes; FinishCreateSelf runs before it
    // returns. A window that throws while finishing is deleted and the exception goes
    // on; one that deletes itself while finishing gives nil.
    static LWindow* CreateWindow(ResIDT inLayoutID, LCommander* inSuperCommander);

    void Show() override;
    void Hide() override;
    virtual void Select();
    virtual void AttemptClose();
    virtual void DoClose();
    virtual Boolean AllowClose() { return true; }
    Boolean HasCloseBox() const { return mHasCloseBox; }
    virtual void ClickInGoAway();

    // A window's pixels and display follow its size.
    void ResizeFrameTo(SInt16 inWidth, SInt16 inHeight, Boolean inRefresh) override;

    StringPtr GetDescriptor(Str255 outDescriptor) const override;
    void SetDescriptor(ConstStringPtr inDescriptor) override;
    ClassIDT GetClassID() const { return mClassID; }
    void SetClassID(ClassIDT inID) { mClassID = inID; }

    Boolean ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                           UInt16& outMark, Str255 outName) override;

    // Mouse clicks in the content, in window-local coordinates.
    virtual void ClickInContent(const EventRecord& inMacEvent, Point inWhereLocal);
    void MouseUpInContent(const EventRecord& inMacEvent, Point inWhereLocal);

    // Updates.
    void InvalPortRect(const Rect& inRect);
    void InvalPortRgn(RgnHandle inRgn);
    Boolean HasUpdate() const { return !mUpdateRects.empty(); }
    void UpdatePort();             // draws what was invalidated and presents it
    void Draw(RgnHandle) override; // nil: everything, at once
    Boolean FocusPane(LPane* inPane);
    GWorldPtr GetMacPort() const { return mPort; }
    const std::vector<uint32_t>& GetPixels() const { return mPixels; }
    // The menu bar strip above the content (0 when the program has no menus): the
    // display window and its picture are that much taller, pane coordinates unchanged.
    SInt16 GetMenuBarHeight() const { return mBarHeight; }
    // What the display shows: the strip, then the content.
    const std::vector<uint32_t>& GetScreenPixels() const { return mScreen; }
    SInt16 GetScreenHeight() const { return SInt16(mHeight + mBarHeight); }
    display::Window* GetDisplayWindow() const { return mDisplayWindow.get(); }

    // Every window, front first (visible ones before hidden ones).
    static const std::vector<LWindow*>& GetWindowList();
    static LWindow* FindDisplayWindow(const display::Window* inWindow);

    // The menu bar in a window of its own, for a program with menus that shows no window:
    // without it nobody could reach its menus, Quit among them. It is no window of the
    // program's (not in GetWindowList, never the target). Null while not shown.
    static LWindow* GetMenuBarWindow();
    // Shows that window when `inWanted` and no window of the program is visible;
    // otherwise removes it.
    static void KeepMenuBarReachable(bool inWanted);

protected:
    struct MenuBarAlone {};
    explicit LWindow(MenuBarAlone); // the strip, with room below for a menu to open
    void BeTarget() override;
    void FinishCreateSelf() override {}

private:
    void InitWindow();
    void DrawRect(const Rect& inRect);
    void Present(const Rect& inRect);
    void SetUpScreen();
    void DrawMenuBarStrip();
    void PresentScreen(const std::vector<uint32_t>& inPixels, const Rect& inScreenRect);
    void TrackMenuBar(Point inWhereScreen);

    Str255 mTitle;
    bool mMenuBarAlone = false;
    ClassIDT mClassID = class_ID;
    Boolean mHasCloseBox = true;
    SInt32 mScreenLeft = 50;
    SInt32 mScreenTop = 50;
    std::unique_ptr<display::Window> mDisplayWindow;
    std::vector<uint32_t> mPixels;
    GWorldPtr mPort = nullptr;
    SInt16 mBarHeight = 0;
    std::vector<uint32_t> mScreen; // strip and content, as presented
    GWorldPtr mBarPort = nullptr;  // over the strip's rows of mScreen
    std::vector<Rect> mUpdateRects;
    Rect mFocusClip{};
    LPane* mTrackingPane = nullptr;
    std::shared_ptr<bool> mTrackingAlive;
};
