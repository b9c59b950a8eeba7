// The Installer's resource, pane and message IDs: the one place for them. The wizard, the
// engine and the tests use these names; resources/installer/*.json spell the same numbers,
// and the test that builds every layout checks them against kFoundPanes below.
#pragma once

#include <LayoutUse.h>

namespace InstallerIds {

// ---- resources ----
inline constexpr ResIDT kLayoutWizardWindow = 128;
inline constexpr ResIDT kLayoutAboutWindow = 138;
// The nine pages of kPaneSteps, in page order.
inline constexpr ResIDT kLayoutWelcome = 1101;
inline constexpr ResIDT kLayoutLicence = 1102;
inline constexpr ResIDT kLayoutInstalling = 1103;
inline constexpr ResIDT kLayoutInstalled = 1104;
inline constexpr ResIDT kLayoutInstallFailed = 1105;
inline constexpr ResIDT kLayoutConfirmRemoval = 1106;
inline constexpr ResIDT kLayoutRemoving = 1107;
inline constexpr ResIDT kLayoutRemoved = 1108;
inline constexpr ResIDT kLayoutRemovalFailed = 1109;
// The note alert that shows the program's messages (^0 is the text).
inline constexpr ResIDT kAlertMessage = 130;

// ---- the program's own classes, as the layouts name them ----
inline constexpr ClassIDT kClassWizardWindow = FOUR_CHAR_CODE("Cmox");
inline constexpr ClassIDT kClassAboutWindow = FOUR_CHAR_CODE("CABT");
inline constexpr ClassIDT kClassLogo = FOUR_CHAR_CODE("PBMP");

// ---- the wizard window ----
inline constexpr PaneIDT kPaneSteps = 1001; // multi-panel view, one page per step
inline constexpr PaneIDT kPaneStepTitle = 1003;
inline constexpr PaneIDT kPaneLogo = 1004;
inline constexpr PaneIDT kPaneCancel = 1050;
inline constexpr PaneIDT kPaneNext = 1051;
// The buttons broadcast these; the workers send kMsgNext themselves when they are done.
inline constexpr MessageT kMsgCancel = 1050;
inline constexpr MessageT kMsgNext = 1051;

// Page indices in kPaneSteps (counted from 1).
inline constexpr SInt16 kPageWelcome = 1;
inline constexpr SInt16 kPageLicence = 2;
inline constexpr SInt16 kPageInstalling = 3;
inline constexpr SInt16 kPageInstalled = 4;
inline constexpr SInt16 kPageInstallFailed = 5;
inline constexpr SInt16 kPageConfirmRemoval = 6;
inline constexpr SInt16 kPageRemoving = 7;
inline constexpr SInt16 kPageRemoved = 8;
inline constexpr SInt16 kPageRemovalFailed = 9;

// ---- the pages' panes (only the current page's exist, so pages share some) ----
inline constexpr PaneIDT kPaneLicenceText = 1002; // licence page: the text view
inline constexpr PaneIDT kPaneRebootNow = 1005;   // both restart pages
inline constexpr PaneIDT kPaneRebootLater = 1006; // both restart pages
inline constexpr PaneIDT kPaneFailureText = 1007; // both failure pages
inline constexpr PaneIDT kPaneRemoveYes = 1008;
inline constexpr PaneIDT kPaneRemoveNo = 1009;
inline constexpr PaneIDT kPaneWelcomeText1 = 1011;
inline constexpr PaneIDT kPaneWelcomeText2 = 1012;
inline constexpr PaneIDT kPaneLicenceStepText = 1013;
inline constexpr PaneIDT kPaneInstallingText = 1014;
inline constexpr PaneIDT kPaneInstalledText = 1015;
inline constexpr PaneIDT kPaneInstallFailedText1 = 1016;
inline constexpr PaneIDT kPaneInstallFailedText2 = 1017;
inline constexpr PaneIDT kPaneConfirmRemovalText1 = 1018;
inline constexpr PaneIDT kPaneConfirmRemovalText2 = 1019;
inline constexpr PaneIDT kPaneRemovingText = 1020;
inline constexpr PaneIDT kPaneRemovedText = 1021;
inline constexpr PaneIDT kPaneRemovalFailedText1 = 1022;
inline constexpr PaneIDT kPaneRemovalFailedText2 = 1023;

// ---- the About window ----
inline constexpr PaneIDT kPaneAboutCaption = 1024;
inline constexpr PaneIDT kPaneAboutVersion = 1025;
inline constexpr PaneIDT kPaneAboutDescription = 1026;
inline constexpr PaneIDT kPaneAboutCopyright = 1027;

// The panes the code finds by ID in each layout.
inline constexpr FoundPane kFoundPanes[] = {
    {kLayoutWizardWindow, kPaneSteps, "LMultiPanelView"},
    {kLayoutWizardWindow, kPaneStepTitle, ""},
    {kLayoutWizardWindow, kPaneCancel, "LPushButton", kMsgCancel},
    {kLayoutWizardWindow, kPaneNext, "LPushButton", kMsgNext},
    {kLayoutAboutWindow, kPaneAboutCaption, ""},
    {kLayoutAboutWindow, kPaneAboutVersion, ""},
    {kLayoutAboutWindow, kPaneAboutDescription, ""},
    {kLayoutAboutWindow, kPaneAboutCopyright, ""},
    {kLayoutWelcome, kPaneWelcomeText1, ""},
    {kLayoutWelcome, kPaneWelcomeText2, ""},
    {kLayoutLicence, kPaneLicenceText, "LTextEditView"},
    {kLayoutLicence, kPaneLicenceStepText, ""},
    {kLayoutInstalling, kPaneInstallingText, ""},
    {kLayoutInstalled, kPaneRebootNow, "LRadioButton"},
    {kLayoutInstalled, kPaneRebootLater, "LRadioButton"},
    {kLayoutInstalled, kPaneInstalledText, ""},
    {kLayoutInstallFailed, kPaneFailureText, ""},
    {kLayoutInstallFailed, kPaneInstallFailedText1, ""},
    {kLayoutInstallFailed, kPaneInstallFailedText2, ""},
    {kLayoutConfirmRemoval, kPaneRemoveYes, "LRadioButton"},
    {kLayoutConfirmRemoval, kPaneRemoveNo, "LRadioButton"},
    {kLayoutConfirmRemoval, kPaneConfirmRemovalText1, ""},
    {kLayoutConfirmRemoval, kPaneConfirmRemovalText2, ""},
    {kLayoutRemoving, kPaneRemovingText, ""},
    {kLayoutRemoved, kPaneRebootNow, "LRadioButton"},
    {kLayoutRemoved, kPaneRebootLater, "LRadioButton"},
    {kLayoutRemoved, kPaneRemovedText, ""},
    {kLayoutRemovalFailed, kPaneFailureText, ""},
    {kLayoutRemovalFailed, kPaneRemovalFailedText1, ""},
    {kLayoutRemovalFailed, kPaneRemovalFailedText2, ""},
};

inline constexpr OwnClass kOwnClasses[] = {
    {kClassWizardWindow, FOUR_CHAR_CODE("wind")},
    {kClassAboutWindow, FOUR_CHAR_CODE("wind")},
    {kClassLogo, FOUR_CHAR_CODE("pane")},
};

} // namespace InstallerIds
