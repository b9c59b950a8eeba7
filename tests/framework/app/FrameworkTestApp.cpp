// A small program on the framework, driven through the automation socket by tests:
// tabs that install pages into a placeholder, a multi-panel view with a radio group, a
// scrolling text view, an alert, a key handler and a thread that ticks.
#include <Dialogs.h>
#include <LApplication.h>
#include <LControl.h>
#include <LException.h>
#include <LPanes.h>
#include <LString.h>
#include <LThread.h>
#include <LWindow.h>
#include <PP_Messages.h>
#include <TextUtils.h>
#include <UControlRegistry.h>
#include <UEnvironment.h>
#include <UModalAlerts.h>
#include <UReanimator.h>
#include <URegistrar.h>
#include <UWindows.h>

#include "TestAppIds.h"

#include <cstring>
#include <string>

namespace {

using namespace TestAppIds;

// A program's own pane class: automation reports its name.
class CTickText : public LStaticText {
public:
    enum { class_ID = kClassTickText };
    explicit CTickText(LStream* inStream) : LStaticText(inStream) {}
};

// Buttons and tabs send messages to this window, and it shows the outcome as text in named panes,
// where a test can read it through automation.
class CTestWindow : public LWindow, public LListener {
public:
    enum { class_ID = kClassWindow };
    explicit CTestWindow(LStream* inStream) : LWindow(inStream) {}
    // The thread holds a bare pointer to this window and writes to its panes, so it has to be gone
    // before they are.
    ~CTestWindow() override { mThread->DeleteThread(); }

    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        switch (inMessage) {
        case kMsgTabs:
            // For the tabs, ioParam points to the chosen tab's number, which is added to a base ID
            // to give the page's layout.
            InstallPage(ResIDT(kLayoutTabPages + *static_cast<SInt32*>(ioParam)));
            break;
        case kMsgNext: {
            auto* mpv = dynamic_cast<LMultiPanelView*>(FindPaneByID(kPanePanels));
            // Panels count from 1, so the remainder is taken before adding 1. With three panels, 1
            // leads to 2, 2 to 3, and 3 back to 1.
            mpv->SwitchToPanel(SInt16(mpv->GetCurrentIndex() % mpv->GetPanelCount() + 1), true);
            break;
        }
        case kMsgAlert: {
            LStr255 a("first"), b("second");
            ParamText(a, b, nullptr, nullptr);
            DialogItemIndex item = NoteAlert(kAlertSaid, nullptr);
            SetStatic(kPaneResult, std::to_string(item));
            break;
        }
        case kMsgThrow:
            // Throw does not return, so control cannot fall into the default case.
            LException::Throw(err_NilPointer);
        default:
            break;
        }
    }

    Boolean ProcessKeyPress(const EventRecord& inKeyEvent) override {
        char c = char(inKeyEvent.message & charCodeMask);
        std::string text(1, c);
        if (inKeyEvent.modifiers & controlKey)
            text = "ctrl-" + text;
        // The suffix is added after the prefix, so holding control with a repeating "a" shows
        // "ctrl-a repeat".
        if (inKeyEvent.what == autoKey)
            text += " repeat";
        SetStatic(kPaneKeys, text);
        return true;
    }

    void Tick() { SetStatic(kPaneTick, std::to_string(++mTicks)); }

protected:
    // Runs once the child panes exist, which the lookups by ID depend on.
    void FinishCreateSelf() override {
        for (PaneIDT id : {kPaneNext, kPaneAlert, kPaneThrow})
            dynamic_cast<LPushButton*>(FindPaneByID(id))->AddListener(this);
        auto* tabs = dynamic_cast<LTabsControl*>(FindPaneByID(kPaneTabs));
        tabs->AddListener(this);
        for (SInt16 i = 1; i <= 3; ++i) {
            Str255 title;
            GetIndString(title, kTabTitles, i);
            ControlTabInfoRec rec{0, 0, {}};
            LString::CopyPStr(title, rec.name);
            // The maximum is raised first so that the tab exists before its title is set; the new
            // maximum is then that tab's number.
            tabs->SetMaxValue(tabs->GetMaxValue() + 1);
            tabs->SetDataTag(SInt16(tabs->GetMaxValue()), kControlTabInfoTag, sizeof rec, &rec);
        }
        // The first page is installed directly, without waiting for a tab message.
        InstallPage(kLayoutTab1Page);
        // Started last, because the thread writes to a pane of a window that must be complete by
        // then.
        mThread = new LSimpleThread(ThreadProc, this);
        mThread->Resume();
    }

private:
    static void ThreadProc(LThread& inThread, void* inWindow) {
        // The loop has no exit of its own; it ends when the window's destructor deletes the
        // thread.
        for (;;) {
            static_cast<CTestWindow*>(inWindow)->Tick();
            inThread.Sleep(100);
        }
    }

    void InstallPage(ResIDT inLayout) {
        auto* holder = dynamic_cast<LPlaceHolder*>(FindPaneByID(kPanePlaceHolder));
        LView* page = UReanimator::CreateView(inLayout, holder, this);
        holder->InstallOccupant(page, -1);
        // The old page is deleted only after the holder has taken the new one, so the holder never
        // works with a deleted occupant.
        if (mPage)
            delete mPage;
        mPage = page;
        // Only a page with this text view gets the 60 lines; for other pages the lookup gives
        // null. Lines end in a carriage return, as classic Mac text does.
        if (auto* text = dynamic_cast<LTextEditView*>(FindPaneByID(kPaneTab2Text))) {
            std::string lines;
            for (int i = 1; i <= 60; ++i)
                lines += "Line " + std::to_string(i) + "\r";
            text->Insert(lines.data(), SInt32(lines.size()), nullptr, false);
            text->ResizeFrameBy(1, 1, true);
        }
    }

    void SetStatic(PaneIDT inID, const std::string& inText) {
        auto* text = dynamic_cast<LStaticText*>(FindPaneByID(inID));
        // A missing pane and a pane of another class both end as null here, and so throw instead
        // of being ignored.
        ThrowIfNil_(text);
        text->SetText(inText.data(), Size(inText.size()));
    }

    LView* mPage = nullptr;
    LThread* mThread = nullptr;
    int mTicks = 0;
};

class CTestApp : public LApplication {
public:
    CTestApp() {
        // Classes must be registered before a layout naming them is built, and StartUp builds the
        // first window.
        UControlRegistry::RegisterClasses();
        UControlRegistry::RegisterAMClasses();
        TRegistrar<CTestWindow>::Register();
        TRegistrar<CTickText>::Register();
        // The main thread object has to exist before the window creates its own thread.
        new UMainThread;
        // Yields to the other threads while the application runs, giving the ticking thread its
        // turns.
        AddAttachment(new LYieldAttachment(-1), nullptr, true);
        SetSleepTime(1);
    }

    Boolean ObeyCommand(CommandT inCommand, void* ioParam) override {
        if (inCommand == cmd_New) {
            LWindow* w = LWindow::CreateWindow(kLayoutWindow, this);
            ThrowIfNil_(w);
            w->Show();
            return true;
        }
        return LApplication::ObeyCommand(inCommand, ioParam);
    }

    void FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                           UInt16& outMark, Str255 outName) override {
        if (inCommand == cmd_New) {
            // New is enabled only while no window with this title is open, which keeps the menu
            // from opening a second one.
            outEnabled = UWindows::FindNamedWindow(LStr255("Framework Test")) == nullptr;
            return;
        }
        LApplication::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
    }

protected:
    // Opens the first window by the same command as the menu item, so both take one path.
    void StartUp() override { ObeyCommand(cmd_New, nullptr); }
};

} // namespace

// The heap and toolbox are set up before any framework object exists. The grow zone is declared
// before the application and so outlives it.
int main() {
    InitializeHeap(3);
    UQDGlobals::InitializeToolbox();
    LGrowZone growZone(20000);
    CTestApp app;
    app.Run();
    return 0;
}
