/*
 * Offers the restart choice after a removal; doNext must store it in Options.doReboot while the
 * page's radio buttons can still be read.
 */
#include "CRemoveRebootPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

using namespace InstallerIds;

CRemoveRebootPanel::CRemoveRebootPanel(CMainWnd& inWnd)
    : CPanel(inWnd, kPageRemoved, "REMOVE_REBOOT_TITLE") {
    setLabel(kPaneRemovedText, "REMOVE_REBOOT_STR");
    setLabel(kPaneRebootNow, "REBOOT_NOW");
    setLabel(kPaneRebootLater, "REBOOT_LATER");
    finishButtons();
}

CRemoveRebootPanel::~CRemoveRebootPanel() {}

void CRemoveRebootPanel::doNext() {
    Options.doReboot = isOn(kPaneRebootNow);
}

int CRemoveRebootPanel::getNextState() {
    return stQuit;
}
