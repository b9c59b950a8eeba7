#include "CInstallWelcomePanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

CInstallWelcomePanel::CInstallWelcomePanel(CMainWnd& inWnd)
    : CPanel(inWnd, 1, "INSTALL_WELCOME_TITLE") {
    setLabel(1011, "INSTALL_WELCOME_STR1");
    setLabel(1012, "INSTALL_WELCOME_STR2");
}

CInstallWelcomePanel::~CInstallWelcomePanel() {}

int CInstallWelcomePanel::getNextState() {
    return stInstallAuthorize;
}
