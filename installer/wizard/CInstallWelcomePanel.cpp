/*
 * Shows the welcome texts with the base class's default buttons; Next leads to stInstallAuthorize,
 * which closes the wizard instead of showing another page.
 */
#include "CInstallWelcomePanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

using namespace InstallerIds;

CInstallWelcomePanel::CInstallWelcomePanel(CMainWnd& inWnd)
    : CPanel(inWnd, kPageWelcome, "INSTALL_WELCOME_TITLE") {
    setLabel(kPaneWelcomeText1, "INSTALL_WELCOME_STR1");
    setLabel(kPaneWelcomeText2, "INSTALL_WELCOME_STR2");
}

CInstallWelcomePanel::~CInstallWelcomePanel() {}

int CInstallWelcomePanel::getNextState() {
    return stInstallAuthorize;
}
