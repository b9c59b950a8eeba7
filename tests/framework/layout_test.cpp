// Building panes from layouts: the tree, the fields, and every way a layout can fail.
#include "LayoutFixture.h"

#include <LControl.h>
#include <LPanes.h>
#include <LRadioGroup.h>
#include <LWindow.h>
#include <UControlRegistry.h>
#include <Automation.h>
#include <UModalAlerts.h>
#include <UReanimator.h>
#include <URegistrar.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace testlayout;

int CountedPane::sLive = 0;
std::vector<PaneIDT> CountedPane::sFinished;

namespace {

constexpr ClassIDT kWind = FOUR_CHAR_CODE("wind");
constexpr ClassIDT kView = FOUR_CHAR_CODE("view");
constexpr ClassIDT kCounted = FOUR_CHAR_CODE("cntp");

// Tests that build panes from layouts installed in mRes. Windows and the CountedPane counters are
// global, so both are put back between tests: the counters before a test, the windows after it.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        UControlRegistry::RegisterAMClasses();
        // CountedPane must be registered before a layout can name 'cntp'. This runs before every
        // test, so registering again has to be harmless.
        TRegistrar<CountedPane>::Register();
        CountedPane::sLive = 0;
        CountedPane::sFinished.clear();
    }
    void TearDown() override {
        // Deletes windows that a test left open or that a failed ASSERT kept it from deleting. The
        // loop ends because a deleted window takes itself off the list.
        while (!LWindow::GetWindowList().empty())
            delete LWindow::GetWindowList().front();
    }
    ResourceScope mRes;
};

TEST_F(LayoutTest, BuildsTheTreeWithFieldsFramesAndFinishOrder) {
    mRes.AddLayout(100,
                   Obj(kWind, 100, {30, 40, 300, 200},
                       {Obj(kView, 'BOXP', {10, 20, 200, 100},
                            {Obj(kCounted, 1, {5, 6, 50, 16}), Obj(kCounted, 2, {5, 30, 50, 16})}),
                        Obj(kCounted, 3, {0, 0, 10, 10}, {}, {{"visible", Bool(false)}})},
                       {{"title", Text("Status")}}));
    // The window's own ID and the layout's number are both 100 here, but CreateWindow takes the
    // layout's.
    LWindow* w = LWindow::CreateWindow(100, nullptr);
    ASSERT_NE(w, nullptr);
    Str255 title;
    w->GetDescriptor(title);
    // A Str255 keeps its length in byte 0 and the characters after it, with no closing zero, so
    // the length has to be passed on.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Status");
    EXPECT_EQ(w->GetClassID(), kWind);
    EXPECT_FALSE(w->IsVisible()) << "windows start hidden unless the layout says visible";
    LPane* p2 = w->FindPaneByID(2);
    ASSERT_NE(p2, nullptr);
    Rect r;
    // Frames are left, top, width and height within the superview, and the result is in window
    // coordinates. Pane 2 at (5, 30) inside the box at (10, 20) starts at (15, 50) and ends at (15
    // + 50, 50 + 16) = (65, 66).
    p2->CalcLocalFrameRect(r);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 65);
    EXPECT_EQ(r.bottom, 66);
    EXPECT_EQ(w->FindPaneByID('BOXP'), p2->GetSuperView());
    // Asks for the pane's own flag, as the window around it is hidden as well.
    EXPECT_FALSE(w->FindPaneByID(3)->IsVisibleSelf());
    EXPECT_EQ(w->FindPaneByID(99), nullptr);
    // Panes are finished in the order of the layout, and the hidden pane 3 is not left out.
    EXPECT_EQ(CountedPane::sFinished, (std::vector<PaneIDT>{1, 2, 3}));
    delete w;
    EXPECT_EQ(CountedPane::sLive, 0);
}

// One way to fail: install puts the layout under ID 1 (or leaves it out), asWindow chooses between
// CreateWindow and CreateView, and code is the error expected.
struct BadLayout {
    const char* what;
    std::function<void(ResourceScope&)> install;
    bool asWindow;
    ExceptionCode code;
};

TEST_F(LayoutTest, BadLayoutsRaiseTheFrameworkExceptionAndLeaveNothing) {
    auto good = Obj(kView, 5, {0, 0, 10, 10}, {Obj(kCounted, 6, {0, 0, 5, 5})});
    // The stream of a layout that builds, used whole for the view given as a window and cut short
    // for the truncated cases.
    std::vector<UInt8> bytes = layout::writeLayout({good});
    std::vector<BadLayout> cases = {
        {"missing resource", [](ResourceScope&) {}, false, err_ResNotFound},
        {"unknown class",
         [](ResourceScope& r) {
             // The counted pane comes before the unknown class, so something has already been
             // built when the failure comes and the clean-up has work to do.
             r.AddLayout(1, Obj(kView, 5, {}, {Obj(kCounted, 6, {}), Obj('zzzz', 7, {})}));
         },
         false, err_UnknownClass},
        {"frame of the wrong type",
         [](ResourceScope& r) {
             auto o = Obj(kView, 5, {}, {Obj(kCounted, 6, {})});
             // Obj writes a proper frame, so the field is replaced afterwards with a single
             // number.
             o.children[0].fields["frame"] = Int(3);
             r.AddLayout(1, o);
         },
         false, err_BadLayout},
        {"frame with three numbers",
         [](ResourceScope& r) {
             r.AddLayout(1, Obj(kView, 5, {1, 2, 3}));
         },
         false, err_BadLayout},
        {"negative size",
         [](ResourceScope& r) {
             r.AddLayout(1, Obj(kView, 5, {0, 0, -4, 4}));
         },
         false, err_BadLayout},
        {"pane under a plain pane",
         [](ResourceScope& r) { r.AddLayout(1, Obj(kCounted, 5, {}, {Obj(kCounted, 6, {})})); },
         false, err_BadLayout},
        {"attachment at the top",
         [](ResourceScope& r) { r.AddLayout(1, Obj(FOUR_CHAR_CODE("undo"), 0, {})); }, false,
         err_BadLayout},
        {"radio group naming a missing button",
         [](ResourceScope& r) {
             // The group asks for button 8, while the view holds only pane 6.
             r.AddLayout(1, Obj(kView, 5, {},
                                {Obj(kCounted, 6, {}), Obj(FOUR_CHAR_CODE("radg"), 0, {}, {},
                                                           {{"buttons", Ints({8})}})}));
         },
         false, err_BadLayout},
        {"window built into a view",
         [](ResourceScope& r) { r.AddLayout(1, Obj(kWind, 5, {}, {Obj(kCounted, 6, {})})); }, false,
         err_WrongClass},
        {"view given as a window", [&](ResourceScope& r) { r.AddRaw(1, bytes); }, true,
         err_WrongClass},
        {"empty resource", [](ResourceScope& r) { r.AddRaw(1, {}); }, false, err_BadLayout},
        {"window wider than a screen",
         [](ResourceScope& r) {
             // 4097 is one more than the largest side allowed, 4096.
             r.AddLayout(1, Obj(kWind, 5, {0, 0, 4097, 10}, {Obj(kCounted, 6, {})}));
         },
         true, err_BadLayout},
        {"window taller than a screen",
         [](ResourceScope& r) {
             r.AddLayout(1, Obj(kWind, 5, {0, 0, 10, 32000}));
         },
         true, err_BadLayout},
    };
    // Every cut of a good stream short of its end is a truncated stream.
    for (size_t cut : {size_t(3), size_t(6), size_t(10), bytes.size() / 2, bytes.size() - 1})
        cases.push_back({"truncated stream",
                         [bytes, cut](ResourceScope& r) {
                             // The lambda runs after this loop has ended, so it holds its own
                             // copies of bytes and cut.
                             r.AddRaw(1,
                                      std::vector<UInt8>(bytes.begin(), bytes.begin() + long(cut)));
                         },
                         false, err_BadLayout});
    for (const BadLayout& c : cases) {
        // A scope for each case, so that resource 1 of one case is gone before the next. The
        // missing resource case depends on it.
        ResourceScope scope;
        c.install(scope);
        LView host;
        ExceptionCode code = CodeOf([&] {
            if (c.asWindow)
                LWindow::CreateWindow(1, nullptr);
            else
                UReanimator::CreateView(1, &host, nullptr);
        });
        EXPECT_EQ(code, c.code) << c.what << ": got " << PP::ErrorCodeText(code);
        // Checked while host is still alive: a pane left inside it would be counted here, before
        // the host's destructor could tidy it away.
        EXPECT_EQ(CountedPane::sLive, 0) << c.what << ": a half-built layout was left";
        EXPECT_TRUE(host.GetSubPanes().empty()) << c.what;
        EXPECT_TRUE(LWindow::GetWindowList().empty()) << c.what;
    }
}

// A window's size is the size of the pixels it keeps: a layout asking for more than a
// screen holds is refused with a message that says so, while the largest allowed builds.
TEST_F(LayoutTest, WindowSizeIsBoundedByWhatAScreenHolds) {
    mRes.AddLayout(20, Obj(kWind, 20, {0, 0, 20000, 19000}));
    try {
        LWindow::CreateWindow(20, nullptr);
        ADD_FAILURE() << "a window of 20000 by 19000 was built";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), err_BadLayout);
        // The message has to name both the size asked for and the limit, so that whoever wrote the
        // layout can tell what to change.
        EXPECT_NE(std::string(e.what()).find("20000 by 19000"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("4096"), std::string::npos) << e.what();
    }
    // Exactly the limit is still allowed. A height of 8 keeps the pixel buffer small: 4096 * 8 =
    // 32768 entries.
    mRes.AddLayout(21, Obj(kWind, 21, {0, 0, LWindow::kMaxWindowSide, 8}));
    LWindow* w = LWindow::CreateWindow(21, nullptr);
    ASSERT_NE(w, nullptr);
    SDimension16 size;
    w->GetFrameSize(size);
    EXPECT_EQ(size.width, LWindow::kMaxWindowSide);
    EXPECT_EQ(w->GetPixels().size(), size_t(LWindow::kMaxWindowSide) * 8);
    delete w;
}

// A window whose set-up fails, or that closes itself while being set up.
class FailingWindow : public LWindow {
public:
    enum { class_ID = FOUR_CHAR_CODE("Fail") };
    // Counts windows whose constructor ran. Back at zero after a failure means that the derived
    // destructor ran too, and not only the base class part.
    explicit FailingWindow(LStream* inStream) : LWindow(inStream) { ++sLive; }
    ~FailingWindow() override { --sLive; }
    static int sLive;
    static bool sCloseInstead;

protected:
    // Layout 7 has no pane 'MISS', so the lookup gives null and the exception is thrown, unless
    // the test asked for the window to close itself.
    void FinishCreateSelf() override {
        if (sCloseInstead)
            AttemptClose();
        else if (FindPaneByID('MISS') == nullptr)
            LException::Throw(err_NilPointer);
    }
};
int FailingWindow::sLive = 0;
bool FailingWindow::sCloseInstead = false;

TEST_F(LayoutTest, CreateWindowDeletesTheHalfBuiltWindowAndPassesTheException) {
    TRegistrar<FailingWindow>::Register();
    mRes.AddLayout(7, Obj(FailingWindow::class_ID, 7, {0, 0, 100, 100}, {Obj(kCounted, 1, {})}));
    for (bool closeInstead : {false, true}) {
        FailingWindow::sCloseInstead = closeInstead;
        LWindow* w = nullptr;
        ExceptionCode code = CodeOf([&] { w = LWindow::CreateWindow(7, nullptr); });
        // Closing during set-up is no error: CreateWindow returns null without throwing. Callers
        // therefore have to check the pointer as well as expect an exception.
        EXPECT_EQ(code, closeInstead ? 0 : err_NilPointer);
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(FailingWindow::sLive, 0);
        EXPECT_EQ(CountedPane::sLive, 0);
    }
}

TEST_F(LayoutTest, RadioGroupKeepsOneButtonOn) {
    constexpr ClassIDT kRadio = FOUR_CHAR_CODE("rdbt");
    // The group comes last, after the buttons it names by ID. Button 11 starts on, through its
    // value field.
    mRes.AddLayout(8, Obj(kView, 1, {0, 0, 100, 100},
                          {Obj(kRadio, 11, {0, 0, 50, 16}, {}, {{"value", Int(1)}}),
                           Obj(kRadio, 12, {0, 20, 50, 16}),
                           Obj(FOUR_CHAR_CODE("radg"), 0, {}, {}, {{"buttons", Ints({11, 12})}})}));
    LView host;
    LView* v = UReanimator::CreateView(8, &host, nullptr);
    auto* a = dynamic_cast<LRadioButton*>(v->FindPaneByID(11));
    auto* b = dynamic_cast<LRadioButton*>(v->FindPaneByID(12));
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->GetRadioGroup(), nullptr);
    EXPECT_EQ(a->GetValue(), 1);
    b->SimulateHotSpotClick(1);
    EXPECT_EQ(a->GetValue(), 0);
    EXPECT_EQ(b->GetValue(), 1);
    b->SimulateHotSpotClick(1); // clicking the one that is on changes nothing
    EXPECT_EQ(b->GetValue(), 1);
    delete a; // a button may go before its group
    // The group must have forgotten the deleted button by now. Turning the other one off from code
    // leaves the group with no current button; it does not switch one back on.
    b->SetValue(0);
    EXPECT_EQ(b->GetRadioGroup()->GetCurrentRadio(), nullptr);
}

TEST_F(LayoutTest, MultiPanelViewBuildsPagesAndDeletesThePreviousOnRequest) {
    constexpr ClassIDT kMpv = FOUR_CHAR_CODE("mpvw");
    mRes.AddLayout(21, Obj(kView, 210, {0, 0, 50, 50}, {Obj(kCounted, 2101, {})}));
    mRes.AddLayout(22, Obj(kView, 220, {0, 0, 50, 50}, {Obj(kCounted, 2201, {})}));
    // The panels field lists the layouts of the pages in order; pages are counted from 1, so page
    // 2 is layout 22.
    mRes.AddLayout(20, Obj(kWind, 1, {0, 0, 200, 200},
                           {Obj(kMpv, 1001, {0, 0, 100, 100}, {}, {{"panels", Ints({21, 22})}})}));
    LWindow* w = LWindow::CreateWindow(20, nullptr);
    auto* mpv = dynamic_cast<LMultiPanelView*>(w->FindPaneByID(1001));
    ASSERT_NE(mpv, nullptr);
    w->Show();
    EXPECT_EQ(mpv->GetCurrentIndex(), 1) << "page 1 shows from the start";
    EXPECT_NE(w->FindPaneByID(2101), nullptr);
    // The second argument says whether to delete the page being left. With false, page 1 stays in
    // the tree but hidden, and can still be found by its ID.
    mpv->SwitchToPanel(2, false);
    EXPECT_FALSE(w->FindPaneByID(210)->IsVisible()) << "kept, hidden";
    EXPECT_TRUE(w->FindPaneByID(2201)->IsVisible());
    mpv->SwitchToPanel(1, true);
    EXPECT_EQ(w->FindPaneByID(2201), nullptr) << "page 2 and its panes are gone";
    // The one left is pane 2101 of page 1. A second copy of page 1, built beside the one kept,
    // would make this 2.
    EXPECT_EQ(CountedPane::sLive, 1);
    EXPECT_EQ(mpv->GetCurrentIndex(), 1);
    EXPECT_THROW(mpv->SwitchToPanel(3, true), LException);
}

struct TabListener : LListener {
    std::vector<SInt32> values;
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        // The parameter is read as a pointer to the new value, which holds for this message;
        // others are passed over unread.
        if (inMessage == 'SMPT')
            values.push_back(*static_cast<SInt32*>(ioParam));
    }
};

TEST_F(LayoutTest, TabsGrowByMaxValueTakeTitlesAndBroadcastValueChanges) {
    mRes.AddLayout(30, Obj(kView, 1, {0, 0, 400, 300},
                           {Obj(FOUR_CHAR_CODE("tabs"), 'SMPT', {0, 0, 400, 300}, {},
                                {{"message", Int('SMPT')}})}));
    LView host;
    LView* v = UReanimator::CreateView(30, &host, nullptr);
    auto* tabs = dynamic_cast<LTabsControl*>(v->FindPaneByID('SMPT'));
    ASSERT_NE(tabs, nullptr);
    TabListener l;
    tabs->AddListener(&l);
    EXPECT_EQ(tabs->GetMaxValue(), 0);
    for (const char* title : {"DSL", "Info"}) {
        ControlTabInfoRec rec{0, 0, {}};
        // The name is a Pascal string: for "DSL" byte 0 is 3 and the letters follow in bytes 1 to
        // 3.
        rec.name[0] = UInt8(std::strlen(title));
        std::memcpy(rec.name + 1, title, rec.name[0]);
        // The tab has to exist before it gets its title, because SetDataTag ignores a tab number
        // above the maximum.
        tabs->SetMaxValue(tabs->GetMaxValue() + 1);
        tabs->SetDataTag(SInt16(tabs->GetMaxValue()), kControlTabInfoTag, sizeof rec, &rec);
    }
    EXPECT_EQ(tabs->GetTabTitles(), (std::vector<std::string>{"DSL", "Info"}));
    EXPECT_TRUE(l.values.empty()) << "adding tabs does not change the selected tab";
    tabs->SimulateHotSpotClick(2);
    tabs->SimulateHotSpotClick(2);
    // Two clicks, one message: clicking the tab that is already selected is not a change of value.
    EXPECT_EQ(l.values, std::vector<SInt32>{2});
    tabs->SetDataTag(9, kControlTabInfoTag, 260, nullptr); // out of range: ignored
    UInt8 tiny[5] = {0, 0, 0, 0, 200};                     // length past the record
    // The name's length byte is the fifth and last byte of this record. It claims 200 characters
    // with none behind it, so the title must come out empty and not be read from beyond the
    // buffer.
    tabs->SetDataTag(1, kControlTabInfoTag, sizeof tiny, tiny);
    EXPECT_EQ(tabs->GetTabTitles()[0], "");
}

TEST_F(LayoutTest, PlaceHolderHostsOneOccupantAtItsCorner) {
    LView root;
    root.ResizeFrameTo(300, 300, false);
    mRes.AddLayout(40, Obj(kView, 1, {0, 0, 300, 300},
                           {Obj(FOUR_CHAR_CODE("plhd"), 'PHST', {20, 30, 200, 150})}));
    mRes.AddLayout(41, Obj(kView, 'BOXP', {5, 5, 100, 100}));
    LView* v = UReanimator::CreateView(40, &root, nullptr);
    auto* ph = dynamic_cast<LPlaceHolder*>(v->FindPaneByID('PHST'));
    ASSERT_NE(ph, nullptr);
    LView* page = UReanimator::CreateView(41, ph, nullptr);
    // The page's own position (5, 5) is given up: it moves to the corner of the place holder,
    // which is at (20, 30).
    ph->InstallOccupant(page, -1);
    Rect r;
    page->CalcLocalFrameRect(r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(ph->GetOccupant(), page);
    // The page is deleted directly, without telling the place holder, which must not keep a
    // pointer to it.
    delete page;
    EXPECT_EQ(ph->GetOccupant(), nullptr);
}

TEST_F(LayoutTest, TextViewInsertsAndScrollsWithinItsText) {
    LTextEditView view;
    view.ResizeFrameTo(100, 40, false);
    EXPECT_EQ(view.GetMaxScroll(), 0);
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\r";
    view.Insert(text.data(), SInt32(text.size()), nullptr, false);
    view.ResizeFrameBy(1, 1, true);
    EXPECT_GT(view.GetMaxScroll(), 0);
    // Positions beyond either end are brought back into range, so 1000000 gives the maximum and -3
    // further down gives 0.
    view.ScrollTo(1000000);
    EXPECT_EQ(view.GetValue(), view.GetMaxScroll());
    view.ScrollBy(-5 * view.GetLineHeight());
    EXPECT_EQ(view.GetValue(), view.GetMaxScroll() - 5 * view.GetLineHeight());
    view.ScrollTo(-3);
    EXPECT_EQ(view.GetValue(), 0);
}

} // namespace

namespace {

TEST_F(LayoutTest, ScrollerBarArrowsPagesAndThumbDragScrollItsTextView) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\r";
    // The text view takes 85 of the scroller's 100 pixels in width, which leaves 15 on the right
    // for the bar.
    mRes.AddLayout(
        50,
        Obj(kView, 1, {0, 0, 200, 200},
            {Obj(FOUR_CHAR_CODE("sclv"), 2, {10, 10, 100, 60},
                 {Obj(FOUR_CHAR_CODE("txtv"), 3, {0, 0, 85, 60}, {}, {{"text", Text(text)}})})}));
    LView host;
    host.ResizeFrameTo(200, 200, false);
    LView* v = UReanimator::CreateView(50, &host, nullptr);
    auto* scroller = dynamic_cast<LScrollerView*>(v->FindPaneByID(2));
    auto* view = dynamic_cast<LTextEditView*>(v->FindPaneByID(3));
    ASSERT_TRUE(scroller && view);
    ASSERT_GT(view->GetMaxScroll(), 0);
    Rect bar = scroller->GetScrollBarRect();
    // Presses at height v1 and lets go at v2; with both equal it is a plain click. Points are
    // built vertical first, so h comes second.
    auto click = [&](SInt16 h, SInt16 v1, SInt16 v2) {
        EventRecord ev{mouseDown, 0, 0, {v1, h}, 0};
        SMouseDownEvent down{ev, Point{v1, h}};
        LPane* hit = v->FindHitPane(down.whereLocal);
        // ASSERT leaves only this lambda, not the test, but the failure is recorded all the same.
        ASSERT_EQ(hit, scroller) << "the bar belongs to the scroller";
        hit->Click(down);
        hit->ClickUp(ev, Point{v2, h});
    };
    SInt16 mid = SInt16((bar.left + bar.right) / 2);
    click(mid, SInt16(bar.bottom - 3), SInt16(bar.bottom - 3)); // down arrow
    EXPECT_EQ(view->GetValue(), view->GetLineHeight());
    click(mid, SInt16(bar.top + 2), SInt16(bar.top + 2)); // up arrow
    EXPECT_EQ(view->GetValue(), 0);
    // The view is at the top, so the thumb is at the upper end and this point lies between it and
    // the lower arrow.
    click(mid, SInt16(bar.bottom - 20), SInt16(bar.bottom - 20)); // below the thumb: a page
    EXPECT_GT(view->GetValue(), view->GetLineHeight());
    // Puts the thumb back at the upper end, where the press on the next line expects to find it.
    view->ScrollTo(0);
    click(mid, SInt16(bar.top + 18), SInt16(bar.bottom)); // the thumb dragged to the end
    EXPECT_EQ(view->GetValue(), view->GetMaxScroll());
}

} // namespace

namespace {

// A text view taller than the view around it draws only inside that view.
TEST_F(LayoutTest, APaneDrawsOnlyWhereItsSuperviewsShow) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\r";
    // The view shows rows 10 to 49 of the window. The text view inside it is 200 high and would
    // run on past the window's lower edge if nothing clipped it.
    mRes.AddLayout(
        61,
        Obj(kWind, 1, {0, 0, 200, 120},
            {Obj(kView, 2, {10, 10, 80, 40},
                 {Obj(FOUR_CHAR_CODE("txtv"), 3, {0, 0, 80, 200}, {}, {{"text", Text(text)}})})}));
    LWindow* w = LWindow::CreateWindow(61, nullptr);
    ASSERT_NE(w, nullptr);
    w->Show();
    w->UpdatePort();
    const std::vector<uint32_t>& px = w->GetPixels();
    // Pixels are stored row by row in a window 200 wide, so (12, 12) is entry 12 * 200 + 12 =
    // 2412.
    auto at = [&](int h, int v) { return px[size_t(v) * 200 + size_t(h)]; };
    // A point outside the view, where nothing but the window itself draws.
    uint32_t background = at(150, 100);
    EXPECT_NE(at(12, 12), background) << "the text view draws inside its view";
    // Starts just below the view and covers its full width, which is where unclipped lines of text
    // would appear.
    for (int v = 52; v < 120; ++v)
        for (int h = 10; h < 90; ++h)
            ASSERT_EQ(at(h, v), background) << "drawn at " << h << "," << v;
    delete w;
}

TEST_F(LayoutTest, AWindowsPixelsFollowItsSize) {
    mRes.AddLayout(60, Obj(kWind, 1, {0, 0, 120, 80}));
    LWindow* w = LWindow::CreateWindow(60, nullptr);
    w->Show();
    EXPECT_EQ(w->GetPixels().size(), 120u * 80u);
    w->ResizeFrameBy(30, 20, true);
    EXPECT_EQ(w->GetPixels().size(), 150u * 100u);
    w->UpdatePort(); // draws the new size without reading past the buffer
    // A size of zero or less becomes one pixel each way, so the buffer is not empty and the Draw
    // below has something to work on.
    w->ResizeFrameTo(-5, 0, true);
    EXPECT_EQ(w->GetPixels().size(), 1u);
    w->Draw(nullptr);
}

} // namespace

namespace {

// Resources store words with the high byte first: 300, which is 0x012C, becomes 0x01, 0x2C.
std::vector<UInt8> Be16(std::initializer_list<int> inValues) {
    std::vector<UInt8> out;
    for (int v : inValues) {
        out.push_back(UInt8(v >> 8));
        out.push_back(UInt8(v));
    }
    return out;
}

TEST_F(LayoutTest, AlertWithNobodyToAnswerItTakesItsDefaultButton) {
    // ALRT 300: bounds, DITL 300, stages. DITL: one button "OK" and one static text.
    mRes.AddRaw(300, Be16({0, 0, 100, 300, 300, 0x5555}), FOUR_CHAR_CODE("ALRT"));
    // A DITL begins with the number of items less one, so 1 stands for two.
    std::vector<UInt8> ditl = Be16({1});
    auto item = [&](int kind, const std::string& text) {
        // An item is four reserved bytes, its rectangle as top, left, bottom and right, a type
        // byte, a length byte and the text.
        std::vector<UInt8> head = Be16({0, 0, 10, 10, 30, 80});
        ditl.insert(ditl.end(), head.begin(), head.end());
        ditl.push_back(UInt8(kind));
        ditl.push_back(UInt8(text.size()));
        ditl.insert(ditl.end(), text.begin(), text.end());
        // Items start at even offsets, so a text of odd length gets a filler byte. "OK" and "Hello
        // ^0" have 2 and 8 characters and need none.
        if (text.size() % 2)
            ditl.push_back(0);
    };
    item(4, "OK");
    // 8 is static text, and 0x80 marks the item as disabled, so clicks on it do not answer the
    // alert. The button's type is 4.
    item(8 | 0x80, "Hello ^0");
    mRes.AddRaw(300, ditl, FOUR_CHAR_CODE("DITL"));
    if (!PP::Automation::Fds().empty())
        GTEST_SKIP() << "automation is listening: the alert would wait for it";
    EXPECT_EQ(NoteAlert(300, nullptr), 1);
    EXPECT_EQ(NoteAlert(301, nullptr), -1) << "a missing alert";
}

} // namespace
