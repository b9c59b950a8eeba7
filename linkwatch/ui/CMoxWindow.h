// The status window: a tabs control over one page at a time, the polling thread that
// refreshes the page shown, and the line commands of the pages' buttons.
#pragma once

#include <LineRecords.h>
#include <LinkwatchIds.h>
#include <PageTexts.h>

#include <LListener.h>
#include <LSimpleThread.h>
#include <LWindow.h>

class LStream;

// The title that the New command's status looks for.
extern const char* const kStatusWindowTitle;

class CMoxWindow : public LWindow, public LListener {
public:
    enum { class_ID = LinkwatchIds::kClassStatusWindow };

    explicit CMoxWindow(LStream* inStream);
    ~CMoxWindow() override;

protected:
    void FinishCreateSelf() override;

public:
    Boolean ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    Boolean ProcessKeyPress(const EventRecord& inKeyEvent) override;
    virtual void InstallPanel(ResIDT inLayoutID);
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

    // One poll of the page shown.
    void UpdatePanes();
    static void MyThreadProc(LThread& inThread, void* inWindow);

    // The pages.
    void installDslStatusPanel();
    void UpdateDslStatusPage(UInt8 valid);
    void installSysInfoPanel();
    void installConfigPanel();
    void installAtmPanel();
    void installDslAdvPanel();
    void UpdateAtmPage(tATM_STATISTICS statistics);
    void UpdateAdvancedDslPage(UInt8 incremental);

private:
    void AddTab(class LTabsControl* inTabs, ResIDT inListID, SInt16 inItem);
    void StartPolling();
    void FetchDslStatus();
    void FetchAtmStatistics();
    void FetchAdvancedStatus();

    UInt32 mAtmTotal;
    tDSL_CONFIG mConfig;
    tADVANCED_STATUS mAdvancedStatus;
    tSYSTEM_INFO mSystemInfo;
    tDSL_STATUS mDslStatus;
    LPane* mCurrentPanel;
    LSimpleThread* mThread;
    Boolean mAdvancedTabs;
    // The counters that the running total last took in, and whether the ATM page's
    // latest fetch brought them.
    TotalCounters mTotalSeen;
    Boolean mTotalCountersFetched;
};
