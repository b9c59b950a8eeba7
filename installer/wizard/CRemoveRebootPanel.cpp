#include "CRemoveRebootPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

CRemoveRebootPanel::CRemoveRebootPanel(CMainWnd& inWnd) : CPanel(inWnd, 8, "REMOVE_REBOOT_TITLE") {
    setLabel(1021, "REMOVE_REBOOT_STR");
    setLabel(1005, "REBOOT_NOW");
    setLabel(1006, "REBOOT_LATER");
    finishButtons();
}

CRemoveRebootPanel::~CRemoveRebootPanel() {}

void CRemoveRebootPanel::doNext() {
    Options.doReboot = isOn(1005);
}

int CRemoveRebootPanel::getNextState() {
    return stQuit;
}
