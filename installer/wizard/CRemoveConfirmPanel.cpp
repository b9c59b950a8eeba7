/*
 * Asks whether to remove the installation; Next leads to stRemoveAuthorize only if Yes is on, and
 * otherwise to stQuit, so having neither button on removes nothing.
 */
#include "CRemoveConfirmPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

using namespace InstallerIds;

CRemoveConfirmPanel::CRemoveConfirmPanel(CMainWnd& inWnd)
    : CPanel(inWnd, kPageConfirmRemoval, "REMOVE_CONFIRM_TITLE") {
    setLabel(kPaneConfirmRemovalText1, "REMOVE_CONFIRM_STR1");
    setLabel(kPaneConfirmRemovalText2, "REMOVE_CONFIRM_STR2");
    setLabel(kPaneRemoveYes, "REMOVE_CONFIRM_YES");
    setLabel(kPaneRemoveNo, "REMOVE_CONFIRM_NO");
}

CRemoveConfirmPanel::~CRemoveConfirmPanel() {}

int CRemoveConfirmPanel::getNextState() {
    return isOn(kPaneRemoveYes) ? stRemoveAuthorize : stQuit;
}
