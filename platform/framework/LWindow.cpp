/*
 * Gives each window a pixel buffer with a port over it, and carries drawing to the display and
 * mouse presses to panes. InvalPortRect gathers rectangles, UpdatePort hands them to DrawRect,
 * which draws the panes into mPixels, and Present passes the result on. With a menu bar, Present
 * first copies the pixels into mScreen, below the strip. Every constructor sets title and size
 * before it calls InitWindow, which builds buffers and display window from them. The shared list
 * sWindows decides which window takes over the target when another hides or goes.
 */
#include "LWindow.h"

#include "LApplication.h"
#include "LException.h"
#include "LMenuBar.h"
#include "LStream.h"
#include "LString.h"
#include "PaneText.h"
#include "UReanimator.h"
#include "UWindows.h"

#include <Display.h>
#include <MacRoman.h>
#include <PP_Messages.h>
#include <UAppearance.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {
// Does not own the windows: InitWindow adds an entry and the destructor removes it. Hidden windows
// are listed too.
std::vector<LWindow*> sWindows; // front first
} // namespace

LWindow::LWindow() : LCommander(GetDefaultCommander()) {
    mTitle[0] = 0;
    mWidth = 200;
    mHeight = 100;
    mVisible = false;
    InitWindow();
}

LWindow::LWindow(LStream* inStream) : LView(inStream), LCommander(GetDefaultCommander()) {
    // A window's frame gives its place on the screen; its panes count from its corner.
    mScreenLeft = mLeft;
    mScreenTop = mTop;
    mLeft = 0;
    // A side of 4096 passes and 4097 throws. The throw comes before InitWindow, so no display
    // window or sWindows entry is left behind.
    mTop = 0;
    // Its size is the size of the pixels it keeps: refused before any is allocated.
    if (mWidth > kMaxWindowSide || mHeight > kMaxWindowSide)
        throw LException(err_BadLayout, "layout " + std::to_string(inStream->GetLayoutID()) +
                                            ": a window of " + std::to_string(mWidth) + " by " +
                                            std::to_string(mHeight) +
                                            " points is larger than a screen holds (at most " +
                                            std::to_string(kMaxWindowSide) + " a side)");
    if (mWidth <= 0)
        mWidth = 200;
    if (mHeight <= 0)
        mHeight = 100;
    inStream->ReadPStr("title", mTitle);
    mHasCloseBox = inStream->ReadBool("closeBox", true);
    mVisible = inStream->ReadBool("visible", false);
    mClassID = inStream->GetClassID();
    InitWindow();
}

namespace {
// The views point into the menu bar's own titles, so the result must not be kept past a change to
// its menus.
std::vector<std::string_view> MenuTitles(const LMenuBar& inBar) {
    std::vector<std::string_view> titles;
    for (const PP_Menu& m : inBar.GetMenus())
        titles.push_back(m.title);
    return titles;
}

// A menu's items as the look draws them, enabled as their commands are now.
std::vector<UAppearance::MenuItem> MenuItems(const PP_Menu& inMenu) {
    std::vector<UAppearance::MenuItem> items;
    // A "-" item is passed on with empty text. Command 0 means disabled, without asking the
    // application. One entry is made per menu item, in order, so an index into the result also
    // fits inMenu.items.
    for (const PP_MenuItem& it : inMenu.items)
        items.push_back({it.text == "-" ? std::string_view() : std::string_view(it.text),
                         char(it.key),
                         it.command != 0 && LApplication::IsMenuCommandEnabled(it.command)});
    return items;
}

// Show and ClickInContent both call Select, so the empty override is what keeps this window from
// taking the target. AllowClose makes AttemptClose do nothing; KeepMenuBarReachable deletes the
// window directly.
class MenuBarWindow final : public LWindow {
public:
    MenuBarWindow() : LWindow(MenuBarAlone{}) {}
    void Select() override {} // the target stays where it is: the application
    Boolean AllowClose() override { return false; }
};
// Kept apart from the program's windows, and from its commanders (the application's
// deletion must not take it along): deleted only here.
MenuBarWindow* sMenuBarWindow = nullptr;
} // namespace

LWindow::LWindow(MenuBarAlone) : LCommander(nullptr) {
    mMenuBarAlone = true;
    mHasCloseBox = false;
    mVisible = false;
    PP::StringToPStr(macroman::fromUtf8(program_invocation_short_name).value_or("Menus"), mTitle);
    // Wide enough for every title, and tall enough below the strip for each menu to open.
    mWidth = 160;
    mHeight = 1;
    if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar()) {
        const std::vector<std::string_view> titles = MenuTitles(*bar);
        // The window's width is still unknown here, so titles are laid out on the widest strip
        // allowed.
        const Rect strip{0, 0, UAppearance::kMenuBarHeight, SInt16(kMaxWindowSide)};
        for (size_t i = 0; i < titles.size(); ++i) {
            Rect title = UAppearance::MenuTitleRect(strip, titles, SInt32(i + 1));
            Rect menu = UAppearance::MenuFrame(Point{UAppearance::kMenuBarHeight, title.left},
                                               MenuItems(bar->GetMenus()[i]));
            mWidth = std::max<SInt16>(mWidth, SInt16(std::max(title.right, menu.right) + 8));
            // Menu frames count from the top of the strip but mHeight does not include it. If the
            // strip were 20 high, a menu ending at 120 would need 102 rows of content, 122 with
            // the strip.
            mHeight =
                std::max<SInt16>(mHeight, SInt16(menu.bottom + 2 - UAppearance::kMenuBarHeight));
        }
    }
    mWidth = std::min<SInt16>(mWidth, SInt16(kMaxWindowSide));
    mHeight = std::min<SInt16>(mHeight, SInt16(kMaxWindowSide));
    InitWindow();
}

LWindow* LWindow::GetMenuBarWindow() {
    return sMenuBarWindow;
}

void LWindow::KeepMenuBarReachable(bool inWanted) {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    bool wanted = inWanted && bar != nullptr && !bar->GetMenus().empty() &&
                  std::none_of(sWindows.begin(), sWindows.end(),
                               [](const LWindow* w) { return w->mVisible; });
    if (!wanted) {
        // The global is cleared before the delete runs, so FindDisplayWindow cannot meet a window
        // that is half destroyed.
        delete std::exchange(sMenuBarWindow, nullptr);
        return;
    }
    if (sMenuBarWindow)
        return;
    sMenuBarWindow = new MenuBarWindow;
    sMenuBarWindow->Show();
    // Drawn at once instead of waiting for UpdatePort: this window is not in sWindows, so a walk
    // over the window list does not reach it.
    sMenuBarWindow->Draw(nullptr);
}

void LWindow::InitWindow() {
    // The buffer must have its final size before a port is laid over it, since the port keeps the
    // address. A row takes four bytes a pixel: 800 for a width of 200. If the port cannot be made,
    // mPort stays null and DrawRect presents the white buffer without drawing.
    mPixels.assign(size_t(mWidth) * size_t(mHeight), 0x00FFFFFF);
    Rect bounds{0, 0, mHeight, mWidth};
    if (NewGWorldFromPtr(&mPort, k32ARGBPixelFormat, &bounds, nullptr, nullptr, 0,
                         reinterpret_cast<Ptr>(mPixels.data()), long(mWidth) * 4) != noErr)
        mPort = nullptr;
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    // Settled here for the window's whole life: later calls only read mBarHeight, and SetUpScreen
    // below needs it.
    mBarHeight = bar && !bar->GetMenus().empty() ? UAppearance::kMenuBarHeight : 0;
    SetUpScreen();
    mDisplayWindow = display::backend().createWindow(
        macroman::toUtf8(std::string_view(reinterpret_cast<const char*>(mTitle + 1), mTitle[0])),
        mWidth, mHeight + mBarHeight);
    // New windows start at the back; Select brings them to the front.
    if (!mMenuBarAlone)
        sWindows.push_back(this);
    mUpdateRects.push_back(Rect{0, 0, mHeight, mWidth});
}

LWindow::~LWindow() {
    // Off the list first, so that the front window chosen below for the target cannot be this one.
    sWindows.erase(std::remove(sWindows.begin(), sWindows.end(), this), sWindows.end());
    // Panes go first, while the port still exists.
    DeleteAllSubPanes();
    // The ports go while mPixels and mScreen, which they draw into, still exist; members are
    // destroyed only after this body.
    if (mPort)
        DisposeGWorld(mPort);
    if (mBarPort)
        DisposeGWorld(mBarPort);
    if (!sWindows.empty() && IsOnDuty())
        SwitchTarget(sWindows.front());
}

LWindow* LWindow::CreateWindow(ResIDT inLayoutID, LCommander* inSuperCommander) {
    LayoutNode node = UReanimator::ReadLayout(inLayoutID);
    LPane* pane = UReanimator::BuildTree(node, inLayoutID, nullptr, inSuperCommander, true);
    auto* window = dynamic_cast<LWindow*>(pane);
    if (window == nullptr) {
        delete pane;
        throw LException(err_WrongClass,
                         "layout " + std::to_string(inLayoutID) + " does not hold a window");
    }
    // FinishCreate may run code that deletes the window. The token outlives it, so it can be asked
    // when the pointer may no longer be used.
    std::shared_ptr<bool> alive = window->AliveToken();
    try {
        window->FinishCreate();
    } catch (...) {
        if (*alive)
            delete window;
        throw;
    }
    if (!*alive)
        return nullptr;
    // The layout has already set mVisible, and Show skips its first-time work for a visible
    // window. Clearing the flag makes Show turn on the display window, draw the strip and
    // invalidate the content.
    if (window->mVisible) {
        window->mVisible = false;
        window->Show();
    }
    return window;
}

void LWindow::Show() {
    if (!mVisible) {
        // Set before the strip is drawn, because PresentScreen sends nothing for a window that is
        // not visible.
        mVisible = true;
        if (mDisplayWindow)
            mDisplayWindow->setVisible(true);
        DrawMenuBarStrip();
        InvalPortRect(Rect{0, 0, mHeight, mWidth});
    }
    Select();
}

void LWindow::Hide() {
    if (!mVisible)
        return;
    mVisible = false;
    if (mDisplayWindow)
        mDisplayWindow->setVisible(false);
    // The target moves to the frontmost window still visible, or to the super commander when none
    // is.
    if (IsOnDuty()) {
        for (LWindow* w : sWindows)
            if (w != this && w->mVisible) {
                SwitchTarget(w);
                return;
            }
        SwitchTarget(GetSuperCommander());
    }
}

void LWindow::Select() {
    auto at = std::find(sWindows.begin(), sWindows.end(), this);
    if (at != sWindows.end()) {
        sWindows.erase(at);
        sWindows.insert(sWindows.begin(), this);
    }
    // A window already on duty keeps its present target, so a click that brings it forward does
    // not take the target from a commander inside it.
    if (!IsOnDuty())
        SwitchTarget(this);
}

void LWindow::BeTarget() {}

void LWindow::AttemptClose() {
    if (AllowClose())
        DoClose();
}

// The window is gone on return, so callers, AttemptClose and ObeyCommand among them, must not
// touch it afterwards.
void LWindow::DoClose() {
    delete this;
}

// Goes out as a command, and ObeyCommand answers cmd_Close with AttemptClose, so the close box
// also passes AllowClose.
void LWindow::ClickInGoAway() {
    ProcessCommand(cmd_Close, nullptr);
}

// Sizes below 1 become 1. An unchanged size returns early and keeps the pixels; any other starts
// from a white buffer, whose content waits for the next UpdatePort.
void LWindow::ResizeFrameTo(SInt16 inWidth, SInt16 inHeight, Boolean) {
    SInt16 width = std::max<SInt16>(1, inWidth);
    SInt16 height = std::max<SInt16>(1, inHeight);
    if (width == mWidth && height == mHeight)
        return;
    mWidth = width;
    mHeight = height;
    mPixels.assign(size_t(mWidth) * size_t(mHeight), 0x00FFFFFF);
    Rect bounds{0, 0, mHeight, mWidth};
    // The assign above may have moved the pixels, so the port must be given the new address and
    // row length before anything draws.
    if (mPort)
        SetGWorldBuffer(mPort, &bounds, reinterpret_cast<Ptr>(mPixels.data()), long(mWidth) * 4);
    SetUpScreen();
    if (mDisplayWindow)
        mDisplayWindow->setSize(mWidth, mHeight + mBarHeight);
    // SetUpScreen has wiped the strip along with the rest of mScreen, and UpdatePort redraws only
    // content.
    DrawMenuBarStrip();
    mUpdateRects.assign(1, bounds); // everything, and nothing of the old size
}

StringPtr LWindow::GetDescriptor(Str255 outDescriptor) const {
    return LString::CopyPStr(mTitle, outDescriptor);
}

void LWindow::SetDescriptor(ConstStringPtr inDescriptor) {
    LString::CopyPStr(inDescriptor, mTitle);
    if (mDisplayWindow)
        mDisplayWindow->setTitle(macroman::toUtf8(PP::PStrToString(mTitle)));
}

Boolean LWindow::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (inCommand == cmd_Close) {
        AttemptClose();
        return true;
    }
    return LCommander::ObeyCommand(inCommand, ioParam);
}

void LWindow::FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                                UInt16& outMark, Str255 outName) {
    // The item follows the close box alone; ObeyCommand does not look at it and closes in either
    // case if AllowClose agrees.
    if (inCommand == cmd_Close) {
        outEnabled = mHasCloseBox;
        return;
    }
    LCommander::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

void LWindow::ClickInContent(const EventRecord& inMacEvent, Point inWhereLocal) {
    std::shared_ptr<bool> alive = AliveToken();
    if (sWindows.empty() || sWindows.front() != this)
        Select();
    mTrackingPane = nullptr;
    mTrackingAlive.reset();
    // Content coordinates start below the strip, so a press in it has a negative v. With a strip
    // 20 high, v of -5 becomes 15 for TrackMenuBar, which counts from the top of the strip.
    if (inWhereLocal.v < 0 && mBarHeight > 0) { // above the content: the menu bar
        TrackMenuBar(Point{SInt16(inWhereLocal.v + mBarHeight), inWhereLocal.h});
        return;
    }
    LPane* hit = FindHitPane(inWhereLocal);
    if (hit == nullptr || !hit->IsEnabled())
        return;
    // Recorded before Click runs, since the click may delete the pane or this window; no member is
    // used after it.
    mTrackingPane = hit;
    mTrackingAlive = hit->AliveToken();
    SMouseDownEvent down{inMacEvent, inWhereLocal};
    hit->Click(down);
    (void)alive;
}

// The release goes to the pane that took the press, wherever the mouse is now, unless that pane
// has been deleted. The record is cleared first, so ClickUp may delete the window.
void LWindow::MouseUpInContent(const EventRecord& inMacEvent, Point inWhereLocal) {
    LPane* pane = mTrackingPane;
    std::shared_ptr<bool> paneAlive = mTrackingAlive;
    mTrackingPane = nullptr;
    mTrackingAlive.reset();
    if (pane && paneAlive && *paneAlive)
        pane->ClickUp(inMacEvent, inWhereLocal);
}

// Keeps only the part inside the content. With 0,0,50,50 pending (top, left, bottom, right),
// adding 10,10,20,20 changes nothing, while adding 0,0,100,100 in a large enough window replaces
// it. Overlapping rectangles where neither covers the other both stay.
void LWindow::InvalPortRect(const Rect& inRect) {
    Rect port{0, 0, mHeight, mWidth};
    Rect r;
    if (!SectRect(&inRect, &port, &r))
        return;
    for (Rect& u : mUpdateRects) {
        if (r.left >= u.left && r.right <= u.right && r.top >= u.top && r.bottom <= u.bottom)
            return; // already covered
    }
    // Rectangles that the new one covers are dropped.
    mUpdateRects.erase(std::remove_if(mUpdateRects.begin(), mUpdateRects.end(),
                                      [&](const Rect& u) {
                                          return u.left >= r.left && u.right <= r.right &&
                                                 u.top >= r.top && u.bottom <= r.bottom;
                                      }),
                       mUpdateRects.end());
    // Counted after covered ones are dropped. The 33rd rectangle turns the list into a single box,
    // which may take in areas that nobody invalidated; they are just drawn again.
    if (mUpdateRects.size() >= 32) { // keep the list short: merge into one box
        Rect box = r;
        for (const Rect& u : mUpdateRects) {
            box.left = std::min(box.left, u.left);
            box.top = std::min(box.top, u.top);
            box.right = std::max(box.right, u.right);
            box.bottom = std::max(box.bottom, u.bottom);
        }
        mUpdateRects.assign(1, box);
        return;
    }
    mUpdateRects.push_back(r);
}

void LWindow::InvalPortRgn(RgnHandle inRgn) {
    // Only the bounding box counts, so an L-shaped region also redraws its empty corner.
    if (inRgn && *inRgn)
        InvalPortRect((*inRgn)->rgnBBox);
}

void LWindow::UpdatePort() {
    // The rectangles stay in the list while the window is hidden, so HasUpdate remains true.
    if (!mVisible) {
        return; // drawn once shown
    }
    std::vector<Rect> rects;
    // The list is taken away before drawing, so what a pane invalidates while it draws lands in
    // the fresh list and waits for the next UpdatePort.
    rects.swap(mUpdateRects);
    for (const Rect& r : rects)
        DrawRect(r);
}

void LWindow::Draw(RgnHandle) {
    // Cleared before drawing, not after, so that invalidations made by the panes as they draw are
    // kept. A hidden window is drawn into its buffer as well; only the display is left out.
    mUpdateRects.clear();
    DrawRect(Rect{0, 0, mHeight, mWidth});
}

void LWindow::DrawRect(const Rect& inRect) {
    std::shared_ptr<bool> alive = AliveToken();
    if (mPort) {
        CGrafPtr savePort;
        GDHandle saveDevice;
        GetGWorld(&savePort, &saveDevice);
        SetGWorld(mPort, nullptr);
        SetOrigin(0, 0);
        ClipRect(&inRect);
        PP::DrawWindowBackground(inRect);
        // FocusPane starts from this rectangle, which keeps each pane inside the area being
        // redrawn.
        mFocusClip = inRect;
        RgnHandle rgn = NewRgn();
        RectRgn(rgn, &inRect);
        std::vector<LPane*> subs = mSubPanes;
        for (LPane* p : subs)
            p->Draw(rgn);
        DisposeRgn(rgn);
        if (*alive)
            SetGWorld(savePort, saveDevice);
    }
    // Present reads the window's members, so it is skipped when a pane's drawing has deleted the
    // window.
    if (*alive)
        Present(inRect);
}

Boolean LWindow::FocusPane(LPane* inPane) {
    if (mPort == nullptr)
        return false;
    // A pane shows only where every view around it shows, as a scrolled text view that is
    // taller than its scroller must not draw past the scroller.
    Rect clip = mFocusClip;
    // With a clip of 0,0,100,100, a text view at 20,20,400,60 cuts it to 20,20,100,60, and its
    // scroller at 20,20,60,60 then cuts it to the scroller's own frame. The port stays set to the
    // window for the caller to draw in; false means there is nothing to draw.
    for (LPane* p = inPane; p != nullptr && p != this; p = p->GetSuperView()) {
        Rect frame;
        if (!p->CalcLocalFrameRect(frame))
            return false;
        SectRect(&clip, &frame, &clip);
    }
    SetGWorld(mPort, nullptr);
    SetOrigin(0, 0);
    ClipRect(&clip);
    return !EmptyRect(&clip);
}

void LWindow::Present(const Rect& inRect) {
    if (mBarHeight == 0) {
        if (mDisplayWindow && mVisible)
            mDisplayWindow->present(mPixels.data(), mWidth, mHeight, size_t(mWidth), inRect);
        return;
    }
    Rect port{0, 0, mHeight, mWidth};
    Rect r;
    // Cut to the content first, because the row copy below would otherwise run outside both
    // buffers.
    if (!SectRect(&inRect, &port, &r))
        return;
    // Content row y goes to screen row y + mBarHeight; columns do not move. The copy is made for
    // hidden windows too, so mScreen keeps up with mPixels.
    for (int y = r.top; y < r.bottom; ++y)
        std::copy(mPixels.begin() + long(y) * mWidth + r.left,
                  mPixels.begin() + long(y) * mWidth + r.right,
                  mScreen.begin() + long(y + mBarHeight) * mWidth + r.left);
    PresentScreen(mScreen,
                  Rect{SInt16(r.top + mBarHeight), r.left, SInt16(r.bottom + mBarHeight), r.right});
}

void LWindow::SetUpScreen() {
    // The port points into mScreen, so it goes before the assign below can move that memory.
    if (mBarPort) {
        DisposeGWorld(mBarPort);
        mBarPort = nullptr;
    }
    mScreen.assign(size_t(mWidth) * size_t(mHeight + mBarHeight), 0x00FFFFFF);
    if (mBarHeight == 0)
        return;
    // The port covers only the top mBarHeight rows, so drawing the strip cannot reach the content
    // rows.
    Rect strip{0, 0, mBarHeight, mWidth};
    if (NewGWorldFromPtr(&mBarPort, k32ARGBPixelFormat, &strip, nullptr, nullptr, 0,
                         reinterpret_cast<Ptr>(mScreen.data()), long(mWidth) * 4) != noErr)
        mBarPort = nullptr;
}

// inPixels must hold mWidth by (mHeight + mBarHeight) pixels, as mScreen and TrackMenuBar's
// overlay do, and inScreenRect counts from the top of the strip.
void LWindow::PresentScreen(const std::vector<uint32_t>& inPixels, const Rect& inScreenRect) {
    if (mDisplayWindow && mVisible)
        mDisplayWindow->present(inPixels.data(), mWidth, mHeight + mBarHeight, size_t(mWidth),
                                inScreenRect);
}

void LWindow::DrawMenuBarStrip() {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    if (mBarPort == nullptr || bar == nullptr)
        return;
    CGrafPtr savePort;
    GDHandle saveDevice;
    GetGWorld(&savePort, &saveDevice);
    SetGWorld(mBarPort, nullptr);
    UAppearance::DrawMenuBar(Rect{0, 0, mBarHeight, mWidth}, MenuTitles(*bar), 0,
                             UAppearance::kStateNormal);
    SetGWorld(savePort, saveDevice);
    PresentScreen(mScreen, Rect{0, 0, mBarHeight, mWidth});
}

// A press in the menu bar: the menu follows the mouse until the button comes up, over an
// enabled item (its command is sent) or anywhere else (nothing). It never stays open
// without the button held, so nothing waits on it (automation included).
void LWindow::TrackMenuBar(Point inWhereScreen) {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    if (bar == nullptr || mDisplayWindow == nullptr)
        return;
    const std::vector<std::string_view> titles = MenuTitles(*bar);
    const Rect barRect{0, 0, mBarHeight, mWidth};
    SInt32 menu = UAppearance::MenuTitleAt(barRect, titles, inWhereScreen);
    if (menu == 0)
        return;
    std::shared_ptr<bool> alive = AliveToken();
    const SInt16 screenHeight = SInt16(mHeight + mBarHeight);
    Rect all{0, 0, screenHeight, mWidth};
    // The menu is drawn into this copy, so mScreen keeps the picture that is put back when the
    // menu closes.
    std::vector<uint32_t> overlay = mScreen;
    GWorldPtr overlayPort = nullptr;
    if (NewGWorldFromPtr(&overlayPort, k32ARGBPixelFormat, &all, nullptr, nullptr, 0,
                         reinterpret_cast<Ptr>(overlay.data()), long(mWidth) * 4) != noErr)
        return;
    Rect shown = barRect; // what the overlay covered last
    SInt32 item = 0;
    CommandT chosen = 0;
    for (;;) {
        // The open menu, drawn over a copy of the screen.
        const PP_Menu& m = bar->GetMenus()[size_t(menu - 1)];
        std::vector<UAppearance::MenuItem> items = MenuItems(m);
        Rect title = UAppearance::MenuTitleRect(barRect, titles, menu);
        Rect frame = UAppearance::MenuFrame(Point{mBarHeight, title.left}, items);
        // Starting each pass from the clean screen removes the menu and highlight of the pass
        // before.
        std::copy(mScreen.begin(), mScreen.end(), overlay.begin());
        CGrafPtr savePort;
        GDHandle saveDevice;
        GetGWorld(&savePort, &saveDevice);
        SetGWorld(overlayPort, nullptr);
        UAppearance::DrawMenuBar(barRect, titles, menu, UAppearance::kStateNormal);
        UAppearance::DrawMenu(frame, items, item);
        SetGWorld(savePort, saveDevice);
        Rect now{0, 0, std::min<SInt16>(screenHeight, SInt16(frame.bottom + 2)), mWidth};
        // Both rectangles start at the top and span the width, so the taller covers the other.
        // Going from a menu that reached 200 to one that reaches 120 presents 200 rows, which
        // erases the rest of the old one.
        PresentScreen(overlay, now.bottom > shown.bottom ? now : shown);
        shown = now;

        std::vector<display::InputEvent> inputs = display::backend().wait(15, {});
        bool released = std::any_of(inputs.begin(), inputs.end(), [](const auto& e) {
            return e.kind == display::InputKind::MouseUp;
        });
        Point where{0, 0};
        bool down = false;
        if (!display::backend().pointer(mDisplayWindow.get(), &where, &down))
            break; // nobody can point: nothing to choose
        // Either sign ends the press: a mouse-up event, or the pointer reporting the button as up.
        released = released || !down;
        SInt32 overTitle = where.v >= 0 && where.v < mBarHeight
                               ? UAppearance::MenuTitleAt(barRect, titles, where)
                               : 0;
        // The item number belonged to the old menu, so it is reset. If the button came up in this
        // same pass, the next one still ends on the pointer's button state.
        if (overTitle != 0 && overTitle != menu) {
            menu = overTitle;
            item = 0;
            continue;
        }
        item = UAppearance::MenuItemAt(frame, items, where);
        if (!released)
            continue;
        // Items count from 1 and 0 means none. A release over a disabled item leaves chosen at 0,
        // so no command is sent.
        if (item != 0 && items[size_t(item - 1)].enabled)
            chosen = m.items[size_t(item - 1)].command;
        break;
    }
    // Disposed before the token is checked, because the overlay is local and must be released even
    // if the window is gone.
    DisposeGWorld(overlayPort);
    if (!*alive)
        return;
    PresentScreen(mScreen, Rect{0, 0, std::max(shown.bottom, mBarHeight), mWidth});
    // Sent last, with the menu already taken off the display: the command may delete this window,
    // as cmd_Close can. Without a target it goes to the application.
    if (chosen != 0) {
        LCommander* target = LCommander::GetTarget();
        if (target == nullptr)
            target = LApplication::GetApplication();
        if (target != nullptr)
            target->ProcessCommand(chosen, nullptr);
    }
}

// The vector is shared by all callers and refilled on each call, so a reference kept from an
// earlier call changes with it. It must be copied by a loop whose body may ask for the list again.
const std::vector<LWindow*>& LWindow::GetWindowList() {
    static std::vector<LWindow*> ordered;
    ordered.clear();
    for (LWindow* w : sWindows)
        if (w->mVisible)
            ordered.push_back(w);
    for (LWindow* w : sWindows)
        if (!w->mVisible)
            ordered.push_back(w);
    return ordered;
}

LWindow* LWindow::FindDisplayWindow(const display::Window* inWindow) {
    for (LWindow* w : sWindows)
        if (w->mDisplayWindow.get() == inWindow)
            return w;
    // The menu bar window is not in sWindows, so it needs its own test for its display window to
    // be found.
    if (sMenuBarWindow && sMenuBarWindow->mDisplayWindow.get() == inWindow)
        return sMenuBarWindow;
    return nullptr;
}

WindowPtr UWindows::FindNamedWindow(ConstStringPtr inName) {
    for (LWindow* w : LWindow::GetWindowList()) {
        Str255 title;
        w->GetDescriptor(title);
        // Comparing the length bytes first keeps "Log" (3) from matching "Log 2" (5) and bounds
        // the memcmp. Case counts, a null name matches nothing, and of equal titles a visible
        // window wins over a hidden one.
        if (inName && title[0] == inName[0] && std::memcmp(title + 1, inName + 1, title[0]) == 0)
            return w;
    }
    return nullptr;
}
