/*
 * Runs the status window: tab clicks and button messages arrive in ListenToMessage, which swaps
 * the page or sends a line command, while a thread calls UpdatePanes about every two seconds. Both
 * sides meet in mCurrentPanel: the pane ID of the page shown decides what a poll fetches and
 * redraws. A page's user constant records whether a poll has drawn it yet. The thread may end on
 * its own, so switching pages also restarts it when needed.
 */
#include <CMoxWindow.h>

#include <ChangeDetection.h>
#include <ManagementMessage.h>
#include <ManagementRequests.h>

#include <LApplication.h>
#include <LException.h>
#include <LPlaceHolder.h>
#include <LString.h>
#include <LTabsControl.h>
#include <PP_Messages.h>
#include <TextUtils.h>
#include <UReanimator.h>

#include <cstring>

using namespace LinkwatchIds;

const char* const kStatusWindowTitle = "BrellwickOravel ADSL Setup";

namespace {

const UInt32 kThreadCreateIfNeeded = 4;
const SInt32 kPollInterval = 2000; // ms

// The character code of the digit 1.
const UInt8 kControlDigitOne = 0x31;
} // namespace

CMoxWindow::CMoxWindow(LStream* inStream)
    : LWindow(inStream), mAtmTotal(0), mCurrentPanel(nullptr), mThread(nullptr),
      mAdvancedTabs(false), mTotalSeen{0, 0}, mTotalCountersFetched(false) {}

// The thread holds a bare pointer to this window, so it has to be gone before the window is.
CMoxWindow::~CMoxWindow() {
    // An ended thread is gone already and must not be deleted again.
    if (mThread && LThread::IsLiveThread(mThread))
        mThread->DeleteThread(nullptr);
    mThread = nullptr;
}

// The panes of the layout exist by now, which the searches by ID depend on. The first page is
// installed before polling starts, so the first poll finds a page to refresh.
void CMoxWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();

    auto* tabs = dynamic_cast<LTabsControl*>(FindPaneByID(kPaneTabs));
    if (tabs) {
        tabs->StartBroadcasting();
        tabs->AddListener(this);
        AddTab(tabs, kTabTitles, 1);
        AddTab(tabs, kTabTitles, 2);
        tabs->SetMaxValue(2);
    }

    installDslStatusPanel();
    Draw(nullptr);

    if (!mThread)
        StartPolling();
}

void CMoxWindow::AddTab(LTabsControl* inTabs, ResIDT inListID, SInt16 inItem) {
    LStr255 title;
    GetIndString(title, inListID, inItem);

    ControlTabInfoRec info;
    std::memset(&info, 0, sizeof info);
    info.version = 0;
    info.iconSuiteID = 0;
    LString::CopyPStr(title, info.name, sizeof info.name);

    // The maximum is raised first because the new tab's number is the new maximum, and its title
    // can only be set on a tab that exists. With two tabs, the next call creates and names tab 3.
    inTabs->SetMaxValue(inTabs->GetMaxValue() + 1);
    inTabs->SetDataTag(SInt16(inTabs->GetMaxValue()), kControlTabInfoTag, sizeof info, &info);
}

// Replaces mThread without looking at it, so callers make sure that no live thread is held there.
// The new thread does not run until resumed.
void CMoxWindow::StartPolling() {
    mThread = new LSimpleThread(MyThreadProc, this, false, 0, kThreadCreateIfNeeded);
    ThrowIfNil_(mThread);
    mThread->Resume();
}

void CMoxWindow::InstallPanel(ResIDT inLayoutID) {
    LPane* tabs = FindPaneByID(kPaneTabs);
    auto* placeHolder = dynamic_cast<LPlaceHolder*>(FindPaneByID(kPanePlaceHolder));
    if (!tabs || !placeHolder)
        return;

    // The new page is built before the old one is touched: if building fails, the exception leaves
    // the old page in place and mCurrentPanel valid.
    LView* page = UReanimator::CreateView(inLayoutID, placeHolder, this);
    ThrowIfNil_(page);

    placeHolder->InstallOccupant(page, -1);
    if (mCurrentPanel) {
        mCurrentPanel->Hide();
        // Pointers to panes of the old page are invalid from here on.
        delete mCurrentPanel;
        mCurrentPanel = nullptr;
    }
    placeHolder->Refresh();
    mCurrentPanel = page;
}

void CMoxWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
    case kMsgTabs: {
        if (!ioParam)
            return;
        // The value is the tab's number in the order the tabs were added; 3 to 5 exist only after
        // ProcessKeyPress has added the advanced tabs. A thread still alive needs no restart, as
        // its next poll reads mCurrentPanel afresh.
        switch (*static_cast<SInt32*>(ioParam)) {
        case 1:
            installDslStatusPanel();
            break;
        case 2:
            installSysInfoPanel();
            break;
        case 3:
            installConfigPanel();
            break;
        case 4:
            installAtmPanel();
            break;
        case 5:
            installDslAdvPanel();
            break;
        default:
            return;
        }
        // A poll that failed ended the thread; the fresh page gets a new one.
        if (mThread && !LThread::IsLiveThread(mThread)) {
            mThread = nullptr;
            StartPolling();
        }
        break;
    }
    case kMsgRetrain:
        DslRetrain();
        break;
    case kMsgDisconnect:
        DslDisconnect();
        break;
    case kMsgClearAtm:
        // The window's running total is separate from the driver's statistics, so clearing has to
        // reset both.
        mAtmTotal = 0;
        ClearATmStatistics();
        break;
    case kMsgClearCounters:
        ClearCounters();
        break;
    default:
        break;
    }
}

// Control-1 adds the three advanced tabs and returns to the status page. Only a first key press
// counts, as an auto-repeat arrives as a different event type.
Boolean CMoxWindow::ProcessKeyPress(const EventRecord& inKeyEvent) {
    if (inKeyEvent.what != keyDown || (inKeyEvent.message & charCodeMask) != kControlDigitOne ||
        (inKeyEvent.modifiers & controlKey) == 0)
        return false;

    auto* tabs = dynamic_cast<LTabsControl*>(FindPaneByID(kPaneTabs));
    // Without the flag, every further press would add three more tabs, taking five to eight.
    if (!mAdvancedTabs && tabs) {
        AddTab(tabs, kAdvancedTabTitles, 1);
        AddTab(tabs, kAdvancedTabTitles, 2);
        AddTab(tabs, kAdvancedTabTitles, 3);
        mAdvancedTabs = true;
    }

    installDslStatusPanel();
    Draw(nullptr);
    if (mThread && !LThread::IsLiveThread(mThread)) {
        mThread = nullptr;
        StartPolling();
    }
    return true;
}

// Closing the window ends the program: Close and Quit both send the application a quit event.
Boolean CMoxWindow::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (inCommand == cmd_Close || inCommand == cmd_Quit) {
        if (auto* app = dynamic_cast<LApplication*>(LCommander::GetTopCommander()))
            app->SendAEQuit();
        return true;
    }
    return LWindow::ObeyCommand(inCommand, ioParam);
}

void CMoxWindow::FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                                   UInt16& outMark, Str255 outName) {
    LWindow::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

// Never returns by itself; it ends when the thread is deleted or an exception leaves it. The sleep
// follows the work, so the interval between polls is two seconds plus the time of the fetches.
void CMoxWindow::MyThreadProc(LThread& /*inThread*/, void* inWindow) {
    auto* window = static_cast<CMoxWindow*>(inWindow);
    for (;;) {
        window->UpdatePanes();
        LThread::Yield(nullptr);
        LThread::GetCurrentThread()->Sleep(kPollInterval);
    }
}

void CMoxWindow::UpdatePanes() {
    if (!mCurrentPanel)
        return;

    // Pages without a case here are not refreshed by polling.
    switch (mCurrentPanel->GetPaneID()) {
    case kPaneDslStatusPage:
        FetchDslStatus();
        break;

    case kPaneAtmPage: {
        FetchAtmStatistics();
        // The first drawing by a poll is in full: the build drew before oldAtmCnt knew it.
        bool drawnByPoll = mCurrentPanel->GetUserCon() != 0;
        if (mAdvancedStatus.opState == kOpStateShowtime &&
            (AtmStatisticsChanged(mAdvancedStatus.atmStatistics) || !drawnByPoll)) {
            UpdateAtmPage(mAdvancedStatus.atmStatistics);
            // Remembers the figures just drawn, so that later polls with the same figures skip the
            // redraw.
            oldAtmCnt = mAdvancedStatus.atmStatistics;
            // Set only after a drawing. A page opened while the line is down keeps 0 and so is
            // drawn in full on the first poll that finds the line up, even if the figures equal
            // the remembered ones.
            mCurrentPanel->SetUserCon(1);
        }
        break;
    }

    case kPaneAdvancedPage:
        FetchAdvancedStatus();
        if (mAdvancedStatus.opState == kOpStateShowtime) {
            // A page that has shown no values yet gets all of them.
            UpdateAdvancedDslPage(mCurrentPanel->GetUserCon() != 0 ? 1 : 0);
            // Must follow the update, which reads the old value: 0 asks for all values, and from
            // the next poll on 1 asks for an incremental update.
            mCurrentPanel->SetUserCon(1);
        }
        break;

    default:
        break;
    }
}
