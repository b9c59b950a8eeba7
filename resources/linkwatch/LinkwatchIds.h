// linkwatch's resource, pane and message IDs: the one place for them. The window, its
// pages and the tests use these names; resources/linkwatch/*.json spell the same numbers,
// and the test that builds every layout checks them against kFoundPanes below.
#pragma once

#include <LayoutUse.h>

namespace LinkwatchIds {

// ---- resources ----
inline constexpr ResIDT kLayoutStatusWindow = 1500;
// The pages, one per tab.
inline constexpr ResIDT kLayoutDslStatus = 2101;
inline constexpr ResIDT kLayoutConfig = 2102;
inline constexpr ResIDT kLayoutAtm = 2103;
inline constexpr ResIDT kLayoutSysInfo = 2104;
inline constexpr ResIDT kLayoutAdvanced = 2105;
// 'STR#' lists: the titles of tabs 1 and 2, of tabs 3 to 5 (added by Control-1), and the
// line-state names followed by the fallback text.
inline constexpr ResIDT kTabTitles = 128;
inline constexpr ResIDT kAdvancedTabTitles = 129;
inline constexpr ResIDT kLineStateTexts = 130;
// The About box, which the framework shows.
inline constexpr ResIDT kAlertAbout = 128;

// ---- the program's own class, as the layout names it ----
inline constexpr ClassIDT kClassStatusWindow = FOUR_CHAR_CODE("Cmox");

// ---- the status window ----
inline constexpr PaneIDT kPaneTabs = FOUR_CHAR_CODE("SMPT");
inline constexpr PaneIDT kPanePlaceHolder = FOUR_CHAR_CODE("PHST");
// The tabs control broadcasts this when its value changes.
inline constexpr MessageT kMsgTabs = FOUR_CHAR_CODE("SMPT");

// ---- the pages' top views: the poll tells the page shown by them ----
inline constexpr PaneIDT kPaneDslStatusPage = FOUR_CHAR_CODE("BOXP");
inline constexpr PaneIDT kPaneConfigPage = FOUR_CHAR_CODE("BUTP");
inline constexpr PaneIDT kPaneAtmPage = FOUR_CHAR_CODE("POPP");
inline constexpr PaneIDT kPaneSysInfoPage = FOUR_CHAR_CODE("BEVP");
inline constexpr PaneIDT kPaneAdvancedPage = FOUR_CHAR_CODE("MSCP");

// ---- DSL status page ----
inline constexpr PaneIDT kPaneLineState = 1006;
inline constexpr PaneIDT kPaneLineValue1 = 1007; // downstream
inline constexpr PaneIDT kPaneLineValue2 = 1008; // upstream
inline constexpr PaneIDT kPaneStandard = 1009;
inline constexpr PaneIDT kPaneRetrain = 3004;    // shown in advanced mode only
inline constexpr PaneIDT kPaneDisconnect = 3005; // shown in advanced mode only

// ---- system information page ----
inline constexpr PaneIDT kPaneSysInfo1 = 1010;
inline constexpr PaneIDT kPaneSysInfo2 = 1011;
inline constexpr PaneIDT kPaneVersion = 1012;

// ---- configuration page ----
inline constexpr PaneIDT kPaneConfigStandard = 1100;
inline constexpr PaneIDT kPaneVpi = 1101;
inline constexpr PaneIDT kPaneVci = 1102;
inline constexpr PaneIDT kPaneMode = 1103;
inline constexpr PaneIDT kPaneEncapsulation = 1104;

// ---- ATM statistics page: the statistics words, the running total and Clear ----
inline constexpr PaneIDT kPaneAtmWord0 = 1021; // cells received
inline constexpr PaneIDT kPaneAtmWord1 = 1022; // cells sent
inline constexpr PaneIDT kPaneAtmWord2 = 1023; // idle cells received
inline constexpr PaneIDT kPaneAtmTotal = 1024; // uncorrectable blocks
inline constexpr PaneIDT kPaneAtmWord3 = 1025; // idle cells sent
inline constexpr PaneIDT kPaneAtmWord6 = 1026; // misrouted cells
inline constexpr PaneIDT kPaneAtmWord7 = 1027; // dropped cells
inline constexpr PaneIDT kPaneAtmWord4 = 1028; // cells with HEC errors
inline constexpr PaneIDT kPaneAtmWord5 = 1029; // discarded cells
inline constexpr PaneIDT kPaneClearAtm = 1020;

// ---- advanced DSL page: attenuation, noise margin, the counters (local and remote of
// each row) and Clear ----
inline constexpr PaneIDT kPaneAttenuation = 1030;
inline constexpr PaneIDT kPaneSnrMargin = 1041;
inline constexpr PaneIDT kPaneCrcLocal = 1031;
inline constexpr PaneIDT kPaneCrcRemote = 1032;
inline constexpr PaneIDT kPaneFecLocal = 1033;
inline constexpr PaneIDT kPaneFecRemote = 1034;
inline constexpr PaneIDT kPaneHecLocal = 1035;
inline constexpr PaneIDT kPaneHecRemote = 1036;
inline constexpr PaneIDT kPaneErroredSecondsLocal = 1037;
inline constexpr PaneIDT kPaneErroredSecondsRemote = 1038;
inline constexpr PaneIDT kPaneClearCounters = 1042;

// The pages' buttons broadcast their pane IDs.
inline constexpr MessageT kMsgRetrain = kPaneRetrain;
inline constexpr MessageT kMsgDisconnect = kPaneDisconnect;
inline constexpr MessageT kMsgClearAtm = kPaneClearAtm;
inline constexpr MessageT kMsgClearCounters = kPaneClearCounters;

// The panes the code finds by ID in each layout.
inline constexpr FoundPane kFoundPanes[] = {
    {kLayoutStatusWindow, kPaneTabs, "LTabsControl", kMsgTabs},
    {kLayoutStatusWindow, kPanePlaceHolder, "LPlaceHolder"},
    {kLayoutDslStatus, kPaneDslStatusPage, "LView"},
    {kLayoutDslStatus, kPaneLineState, "LStaticText"},
    {kLayoutDslStatus, kPaneLineValue1, "LStaticText"},
    {kLayoutDslStatus, kPaneLineValue2, "LStaticText"},
    {kLayoutDslStatus, kPaneStandard, "LStaticText"},
    {kLayoutDslStatus, kPaneRetrain, "LPushButton", kMsgRetrain},
    {kLayoutDslStatus, kPaneDisconnect, "LPushButton", kMsgDisconnect},
    {kLayoutConfig, kPaneConfigPage, "LView"},
    {kLayoutConfig, kPaneConfigStandard, "LStaticText"},
    {kLayoutConfig, kPaneVpi, "LStaticText"},
    {kLayoutConfig, kPaneVci, "LStaticText"},
    {kLayoutConfig, kPaneMode, "LStaticText"},
    {kLayoutConfig, kPaneEncapsulation, "LStaticText"},
    {kLayoutAtm, kPaneAtmPage, "LView"},
    {kLayoutAtm, kPaneAtmWord0, "LStaticText"},
    {kLayoutAtm, kPaneAtmWord1, "LStaticText"},
    {kLayoutAtm, kPaneAtmWord2, "LStaticText"},
    {kLayoutAtm, kPaneAtmTotal, "LStaticText"},
    {kLayoutAtm, kPaneAtmWord3, "LStaticText"},
    {kLayoutAtm, kPaneAtmWord6, "LStaticText"},
    {kLayoutAtm, kPaneAtmWord7, "LStaticText"},
    {kLayoutAtm, kPaneAtmWord4, "LStaticText"},
    {kLayoutAtm, kPaneAtmWord5, "LStaticText"},
    {kLayoutAtm, kPaneClearAtm, "LPushButton", kMsgClearAtm},
    {kLayoutSysInfo, kPaneSysInfoPage, "LView"},
    {kLayoutSysInfo, kPaneSysInfo1, "LStaticText"},
    {kLayoutSysInfo, kPaneSysInfo2, "LStaticText"},
    {kLayoutSysInfo, kPaneVersion, "LStaticText"},
    {kLayoutAdvanced, kPaneAdvancedPage, "LView"},
    {kLayoutAdvanced, kPaneAttenuation, "LStaticText"},
    {kLayoutAdvanced, kPaneSnrMargin, "LStaticText"},
    {kLayoutAdvanced, kPaneCrcLocal, "LStaticText"},
    {kLayoutAdvanced, kPaneCrcRemote, "LStaticText"},
    {kLayoutAdvanced, kPaneFecLocal, "LStaticText"},
    {kLayoutAdvanced, kPaneFecRemote, "LStaticText"},
    {kLayoutAdvanced, kPaneHecLocal, "LStaticText"},
    {kLayoutAdvanced, kPaneHecRemote, "LStaticText"},
    {kLayoutAdvanced, kPaneErroredSecondsLocal, "LStaticText"},
    {kLayoutAdvanced, kPaneErroredSecondsRemote, "LStaticText"},
    {kLayoutAdvanced, kPaneClearCounters, "LPushButton", kMsgClearCounters},
};

inline constexpr OwnClass kOwnClasses[] = {
    {kClassStatusWindow, FOUR_CHAR_CODE("wind")},
};

} // namespace LinkwatchIds
