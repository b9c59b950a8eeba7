#include "CInstallErrorPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

CInstallErrorPanel::CInstallErrorPanel(CMainWnd& inWnd) : CPanel(inWnd, 5, "INSTALL_ERR_TITLE") {
    setLabel(1016, "INSTALL_ERR_STR1");
    setLabel(1017, "INSTALL_ERR_STR2");
    setFailureText(1007);
    finishButtons();
}

CInstallErrorPanel::~CInstallErrorPanel() {}

int CInstallErrorPanel::getNextState() {
    return stQuit;
}
