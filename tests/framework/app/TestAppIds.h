// The framework test application's resource, pane and message IDs, shared by the program,
// the test that drives it and the test that builds every layout (resources.json spells
// the same numbers; that test checks them against kFoundPanes below).
#pragma once

#include <LayoutUse.h>

namespace TestAppIds {

// ---- resources ----
inline constexpr ResIDT kLayoutWindow = 1000;
// The page of tab N is layout kLayoutTabPages + N.
inline constexpr ResIDT kLayoutTabPages = 2000;
inline constexpr ResIDT kLayoutTab1Page = kLayoutTabPages + 1;
inline constexpr ResIDT kLayoutTab2Page = kLayoutTabPages + 2;
inline constexpr ResIDT kLayoutTab3Page = kLayoutTabPages + 3;
// The two pages of kPanePanels.
inline constexpr ResIDT kLayoutPanel1 = 3001;
inline constexpr ResIDT kLayoutPanel2 = 3002;
inline constexpr ResIDT kTabTitles = 128; // 'STR#', one title per tab
inline constexpr ResIDT kAlertSaid = 200; // "Said: ^0 and ^1"

// ---- the program's own classes ----
inline constexpr ClassIDT kClassWindow = FOUR_CHAR_CODE("TWin");
inline constexpr ClassIDT kClassTickText = FOUR_CHAR_CODE("Ttck");

// ---- the window ----
inline constexpr PaneIDT kPaneTabs = FOUR_CHAR_CODE("TABS");
inline constexpr PaneIDT kPanePlaceHolder = FOUR_CHAR_CODE("PHST");
inline constexpr PaneIDT kPanePanels = FOUR_CHAR_CODE("MPVW");
inline constexpr PaneIDT kPaneNext = FOUR_CHAR_CODE("NEXT");
inline constexpr PaneIDT kPaneAlert = FOUR_CHAR_CODE("ALRT");
inline constexpr PaneIDT kPaneThrow = FOUR_CHAR_CODE("THRW");
inline constexpr PaneIDT kPaneHidden = FOUR_CHAR_CODE("HIDN");
inline constexpr PaneIDT kPaneResult = FOUR_CHAR_CODE("RSLT");
inline constexpr PaneIDT kPaneTick = FOUR_CHAR_CODE("TICK");
inline constexpr PaneIDT kPaneKeys = FOUR_CHAR_CODE("KEYS");
inline constexpr PaneIDT kPaneEdit = FOUR_CHAR_CODE("EDIT");
// Each control broadcasts its pane ID.
inline constexpr MessageT kMsgTabs = kPaneTabs;
inline constexpr MessageT kMsgNext = kPaneNext;
inline constexpr MessageT kMsgAlert = kPaneAlert;
inline constexpr MessageT kMsgThrow = kPaneThrow;

// ---- the pages ----
inline constexpr PaneIDT kPaneTab1Page = FOUR_CHAR_CODE("PG01");
inline constexpr PaneIDT kPaneTab1Text = 2011;
inline constexpr PaneIDT kPaneTab2Text = FOUR_CHAR_CODE("TEXT");
inline constexpr PaneIDT kPaneTab3Page = FOUR_CHAR_CODE("PG03");
inline constexpr PaneIDT kPaneRadio1 = FOUR_CHAR_CODE("RAD1");
inline constexpr PaneIDT kPaneRadio2 = FOUR_CHAR_CODE("RAD2");
inline constexpr PaneIDT kPanePanel2Caption = 3021;

// The panes the code finds by ID in each layout.
inline constexpr FoundPane kFoundPanes[] = {
    {kLayoutWindow, kPaneTabs, "LTabsControl", kMsgTabs},
    {kLayoutWindow, kPanePlaceHolder, "LPlaceHolder"},
    {kLayoutWindow, kPanePanels, "LMultiPanelView"},
    {kLayoutWindow, kPaneNext, "LPushButton", kMsgNext},
    {kLayoutWindow, kPaneAlert, "LPushButton", kMsgAlert},
    {kLayoutWindow, kPaneThrow, "LPushButton", kMsgThrow},
    {kLayoutWindow, kPaneResult, "LStaticText"},
    {kLayoutWindow, kPaneTick, "LStaticText"},
    {kLayoutWindow, kPaneKeys, "LStaticText"},
    {kLayoutTab1Page, kPaneTab1Page, "LView"},
    {kLayoutTab2Page, kPaneTab2Text, "LTextEditView"},
    {kLayoutTab3Page, kPaneTab3Page, "LView"},
    {kLayoutPanel1, kPaneRadio1, "LRadioButton"},
    {kLayoutPanel1, kPaneRadio2, "LRadioButton"},
    {kLayoutPanel2, kPanePanel2Caption, "LCaption"},
};

inline constexpr OwnClass kOwnClasses[] = {
    {kClassWindow, FOUR_CHAR_CODE("wind")},
    {kClassTickText, FOUR_CHAR_CODE("stxt")},
};

} // namespace TestAppIds
