/*
 * Offers the restart choice after an install; doNext must store it in Options.doReboot before the
 * window deletes the panel and goes to stQuit.
 */
#include "CInstallRebootPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

using namespace InstallerIds;

CInstallRebootPanel::CInstallRebootPanel(CMainWnd& inWnd)
    : CPanel(inWnd, kPageInstalled, "INSTALL_REBOOT_TITLE") {
    setLabel(kPaneInstalledText, "INSTALL_REBOOT_STR");
    setLabel(kPaneRebootNow, "REBOOT_NOW");
    setLabel(kPaneRebootLater, "REBOOT_LATER");
    finishButtons();
}

CInstallRebootPanel::~CInstallRebootPanel() {}

void CInstallRebootPanel::doNext() {
    Options.doReboot = isOn(kPaneRebootNow);
}

int CInstallRebootPanel::getNextState() {
    return stQuit;
}
