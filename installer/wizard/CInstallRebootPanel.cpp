#include "CInstallRebootPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

CInstallRebootPanel::CInstallRebootPanel(CMainWnd& inWnd)
    : CPanel(inWnd, 4, "INSTALL_REBOOT_TITLE") {
    setLabel(1015, "INSTALL_REBOOT_STR");
    setLabel(1005, "REBOOT_NOW");
    setLabel(1006, "REBOOT_LATER");
    finishButtons();
}

CInstallRebootPanel::~CInstallRebootPanel() {}

void CInstallRebootPanel::doNext() {
    Options.doReboot = isOn(1005);
}

int CInstallRebootPanel::getNextState() {
    return stQuit;
}
