/*
 * Shows the failed removal's fixed texts and the failure recorded in Options, then lets Finish
 * lead to stQuit, which closes the wizard.
 */
#include "CRemoveErrorPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

using namespace InstallerIds;

CRemoveErrorPanel::CRemoveErrorPanel(CMainWnd& inWnd)
    : CPanel(inWnd, kPageRemovalFailed, "REMOVE_ERR_TITLE") {
    setLabel(kPaneRemovalFailedText1, "REMOVE_ERR_STR1");
    setLabel(kPaneRemovalFailedText2, "REMOVE_ERR_STR2");
    setFailureText(kPaneFailureText);
    finishButtons();
}

CRemoveErrorPanel::~CRemoveErrorPanel() {}

int CRemoveErrorPanel::getNextState() {
    return stQuit;
}
