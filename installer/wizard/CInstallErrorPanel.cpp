/*
 * Shows the failed install's fixed texts and the failure recorded in Options, then lets Finish
 * lead to stQuit, which closes the wizard.
 */
#include "CInstallErrorPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

using namespace InstallerIds;

CInstallErrorPanel::CInstallErrorPanel(CMainWnd& inWnd)
    : CPanel(inWnd, kPageInstallFailed, "INSTALL_ERR_TITLE") {
    setLabel(kPaneInstallFailedText1, "INSTALL_ERR_STR1");
    setLabel(kPaneInstallFailedText2, "INSTALL_ERR_STR2");
    setFailureText(kPaneFailureText);
    finishButtons();
}

CInstallErrorPanel::~CInstallErrorPanel() {}

int CInstallErrorPanel::getNextState() {
    return stQuit;
}
