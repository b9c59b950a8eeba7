#include "CRemoveConfirmPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

CRemoveConfirmPanel::CRemoveConfirmPanel(CMainWnd& inWnd)
    : CPanel(inWnd, 6, "REMOVE_CONFIRM_TITLE") {
    setLabel(1018, "REMOVE_CONFIRM_STR1");
    setLabel(1019, "REMOVE_CONFIRM_STR2");
    setLabel(1008, "REMOVE_CONFIRM_YES");
    setLabel(1009, "REMOVE_CONFIRM_NO");
}

CRemoveConfirmPanel::~CRemoveConfirmPanel() {}

int CRemoveConfirmPanel::getNextState() {
    return isOn(1008) ? stRemoveAuthorize : stQuit;
}
