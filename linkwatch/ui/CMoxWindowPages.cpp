// The five pages of the status window: building, fetching and drawing.
#include <CMoxWindow.h>

#include <ChangeDetection.h>
#include <ManagementMessage.h>
#include <ManagementRequests.h>
#include <PageTexts.h>
#include <StandardTexts.h>

#include <LControl.h>
#include <LException.h>
#include <LStaticText.h>
#include <LString.h>
#include <TextUtils.h>

#include <cstring>
#include <string>

using namespace LinkwatchIds;

namespace {

const UInt8 kMarker = 1;
const UInt8 kQuery = 2;

// A pane that a page writes: missing, or not of the class the page writes to, it is
// the framework's nil-pointer failure.
template <class T> T* NeedPane(LView* inWindow, PaneIDT inID) {
    // dynamic_cast hands a null pointer through as null, so the one check below covers both a
    // missing ID and a pane of another class.
    T* pane = dynamic_cast<T*>(inWindow->FindPaneByID(inID));
    ThrowIfNil_(pane);
    return pane;
}

void WritePaneText(LView* inWindow, PaneIDT inID, ConstStringPtr inText) {
    NeedPane<LStaticText>(inWindow, inID)->SetText(inText);
}

// A NUL-terminated record text, never read past its field.
LStr255 RecordText(const char (&inText)[kSystemInfoSize]) {
    LStr255 text;
    // A field filled to its last byte holds no NUL; strnlen then stops at the field's size instead
    // of running into the next one.
    PP::StringToPStr(std::string_view(inText, strnlen(inText, sizeof inText)), text);
    return text;
}

} // namespace

// DSL status page.

void CMoxWindow::installDslStatusPanel() {
    // The layout has to be installed first: the lookups below find the panes it creates, and
    // NeedPane throws when one is absent.
    InstallPanel(kLayoutDslStatus);

    auto* retrain = NeedPane<LControl>(this, kPaneRetrain);
    retrain->AddListener(this);
    auto* disconnect = NeedPane<LControl>(this, kPaneDisconnect);
    disconnect->AddListener(this);

    // Both buttons get their listener in either case; the setting decides just whether they are
    // seen.
    if (mAdvancedTabs) {
        retrain->Show();
        disconnect->Show();
    } else {
        retrain->Hide();
        disconnect->Hide();
    }

    FetchDslStatus();
}

void CMoxWindow::FetchDslStatus() {
    std::memset(&mDslStatus, 0, sizeof mDslStatus);
    // The second request is sent only after the first succeeds, and the page counts as valid when
    // both did.
    if (GetDslStatusParam1(&mDslStatus, kMarker, kQuery, kParamOpState) &&
        GetDslStatusParam1(&mDslStatus, kMarker, kQuery, kParamDslStatus)) {
        UpdateDslStatusPage(1);
    } else {
        // When the second request fails, the record may already hold an opState from the first.
        // UpdateDslStatusPage reads the record even with valid 0, so it is cleared again to keep
        // half a fetch out of the drawing.
        std::memset(&mDslStatus, 0, sizeof mDslStatus);
        UpdateDslStatusPage(0);
    }
}

void CMoxWindow::UpdateDslStatusPage(UInt8 valid) {
    LStr255 stateTexts[kStateNameCount];
    LStr255 fallback;
    // String-list items count from 1 and the array from 0, so state i sits in item i + 1.
    for (SInt16 i = 0; i < kStateNameCount; ++i)
        GetIndString(stateTexts[i], kLineStateTexts, SInt16(i + 1));
    GetIndString(fallback, kLineStateTexts, kFallbackItem);

    const UInt16 state = mDslStatus.opState;
    const bool lineUp = state == kOpStateShowtime;

    // States without a name of their own show the fallback text.
    SInt16 stateItem = StateTextItem(state);
    // The item is turned back into an array index: state 3 gives item 4, which is stateTexts[3].
    // The fallback item is 11 and would index past the ten names, so it is sorted out before the
    // subtraction.
    WritePaneText(this, kPaneLineState,
                  valid && stateItem != kFallbackItem ? stateTexts[stateItem - 1] : fallback);

    UInt16 code;
    // With the line up the page names the standard the line reports; otherwise it names the
    // configured one, asked for afresh into a local record so that mConfig stays untouched.
    if (lineUp) {
        code = mDslStatus.lineStatus.lineStandard;
    } else {
        tDSL_CONFIG config;
        std::memset(&config, 0, sizeof config);
        GetConfigParam(&config, kMarker, kQuery, kParamStandard);
        code = config.standard;
    }
    SInt16 entry = FindStandard(code);
    // FindStandard gives -1 for a code without an entry, such as 8, and the pane then keeps the
    // text it has.
    if (entry >= 0)
        WritePaneText(this, kPaneStandard, valid ? standardStr1[entry] : fallback);

    // Without a running line the value is shown as 0. The zero goes into the member itself, so
    // later readers of mDslStatus see it too.
    if (!lineUp)
        mDslStatus.lineStatus.lineValue2 = 0;
    WritePaneText(this, kPaneLineValue2,
                  valid ? LStr255(LineValueShown(mDslStatus.lineStatus.lineValue2)) : fallback);

    if (!lineUp)
        mDslStatus.lineStatus.lineValue1 = 0;
    WritePaneText(this, kPaneLineValue1,
                  valid ? LStr255(LineValueShown(mDslStatus.lineStatus.lineValue1)) : fallback);
}

// System information page.

void CMoxWindow::installSysInfoPanel() {
    LStr255 fallback(kSysInfoDefaultFallback);
    LStr255 version(kProgramVersion);

    InstallPanel(kLayoutSysInfo);
    GetIndString(fallback, kLineStateTexts, kFallbackItem);

    std::memset(&mSystemInfo, 0, sizeof mSystemInfo);
    // One failed request puts the fallback into both information panes; the version text does not
    // depend on the modem.
    bool fetched = GetSystemInfoParam1(&mSystemInfo, kMarker, kQuery, kParamSystemInfo1) &&
                   GetSystemInfoParam1(&mSystemInfo, kMarker, kQuery, kParamSystemInfo2);

    WritePaneText(this, kPaneSysInfo1, fetched ? RecordText(mSystemInfo.systemInfo1) : fallback);
    WritePaneText(this, kPaneSysInfo2, fetched ? RecordText(mSystemInfo.systemInfo2) : fallback);
    WritePaneText(this, kPaneVersion, version);
}

// Configuration page.

void CMoxWindow::installConfigPanel() {
    InstallPanel(kLayoutConfig);

    // The seven requests below share this record, so it is cleared once before the loop; clearing
    // between them would wipe what earlier ones brought.
    std::memset(&mConfig, 0, sizeof mConfig);
    for (UInt16 id : {kParamStandard, kParamVpi, kParamVci, kParamConfig1030,
                      kParamPppEncapsulation, kParamEthernetEncapsulation, kParamConfig1029})
        GetConfigParam(&mConfig, kMarker, kQuery, id);

    SInt16 entry = FindStandard(mConfig.standard);
    if (entry >= 0)
        WritePaneText(this, kPaneConfigStandard, standardStr1[entry]);

    WritePaneText(this, kPaneVpi, LStr255(SInt16(mConfig.vpi)));
    WritePaneText(this, kPaneVci, LStr255(SInt16(mConfig.vci)));
    WritePaneText(this, kPaneMode, LStr255(ModeText(mConfig)));

    // A value outside the list says the modem did not tell: the fallback text.
    const char* encapsulation = EncapsulationText(mConfig);
    LStr255 text;
    if (encapsulation)
        text = encapsulation;
    else
        GetIndString(text, kLineStateTexts, kFallbackItem);
    WritePaneText(this, kPaneEncapsulation, text);
}

// ATM statistics page.

void CMoxWindow::installAtmPanel() {
    InstallPanel(kLayoutAtm);

    // A layout without this button is accepted here, unlike the status page's buttons, which go
    // through NeedPane.
    if (auto* clear = dynamic_cast<LControl*>(FindPaneByID(kPaneClearAtm)))
        clear->AddListener(this);

    // The fetch must precede the drawing: UpdateAtmPage takes the statistics as an argument but
    // reads the line counters and mTotalCountersFetched from the members.
    FetchAtmStatistics();
    UpdateAtmPage(mAdvancedStatus.atmStatistics);
}

void CMoxWindow::FetchAtmStatistics() {
    // The advanced DSL page fetches into this same record, so either page's fetch discards what
    // the other had read.
    std::memset(&mAdvancedStatus, 0, sizeof mAdvancedStatus);
    for (UInt16 id : {kParamOpState, kParamAtm769, kParamAtm897, kParamAtm898, kParamAtm903,
                      kParamAtm1023, kParamAtm899, kParamAtm773, kParamAtm901})
        GetAdvancedStatus(&mAdvancedStatus, kMarker, kQuery, id);
    // The counters feed the running total; counters that did not come must not read as
    // cleared ones.
    mTotalCountersFetched = GetAdvancedStatus(&mAdvancedStatus, kMarker, kQuery, kParamCounters);
}

void CMoxWindow::UpdateAtmPage(tATM_STATISTICS statistics) {
    for (const AtmPane& pane : kAtmPanes) {
        // The marker is -1 and has to be caught before it could serve as an index into the words.
        if (pane.word == kAtmTotalWord) {
            // AtmTotalIncrement moves mTotalSeen forward, so a movement is added once: a counter
            // going from 100 to 130 adds 30, and drawing again at 130 adds 0. Without fresh
            // counters the old total is simply drawn again.
            if (mTotalCountersFetched)
                mAtmTotal += AtmTotalIncrement(mDslStatus.lineStatus.totalSelector,
                                               mAdvancedStatus.lineCounters, mTotalSeen);
            WritePaneText(this, pane.paneId, LStr255(SInt32(mAtmTotal)));
        } else {
            WritePaneText(this, pane.paneId, LStr255(AtmWordShown(statistics.word[pane.word])));
        }
    }
}

// Advanced DSL page.

void CMoxWindow::installDslAdvPanel() {
    InstallPanel(kLayoutAdvanced);

    if (auto* clear = dynamic_cast<LControl*>(FindPaneByID(kPaneClearCounters)))
        clear->AddListener(this);

    FetchAdvancedStatus();
    // With the line in another state nothing is drawn, and the panes stay as the layout made them.
    if (mAdvancedStatus.opState == kOpStateShowtime) {
        // Drawn in full once: from here on the polls draw only what changed, also when
        // this drawing stops at a missing pane.
        if (mCurrentPanel)
            mCurrentPanel->SetUserCon(1);
        // Zero asks for a full drawing, which also sets the values that later incremental drawings
        // compare with.
        UpdateAdvancedDslPage(0);
    }
}

void CMoxWindow::FetchAdvancedStatus() {
    std::memset(&mAdvancedStatus, 0, sizeof mAdvancedStatus);
    for (UInt16 id : {kParamOpState, kParamSnrMargin, kParamAttenuation, kParamCounters})
        GetAdvancedStatus(&mAdvancedStatus, kMarker, kQuery, id);
}

void CMoxWindow::UpdateAdvancedDslPage(UInt8 incremental) {
    // The callback keeps the drawing code free of panes; a failure of NeedPane inside it passes
    // out through DrawAdvancedValues to the caller.
    DrawAdvancedValues(mAdvancedStatus, incremental != 0,
                       [this](SInt32 inPaneID, const std::string& inText) {
                           LStr255 text;
                           PP::StringToPStr(inText, text);
                           WritePaneText(this, inPaneID, text);
                       });
}
