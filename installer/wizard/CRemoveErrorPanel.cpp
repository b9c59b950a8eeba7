#include "CRemoveErrorPanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

CRemoveErrorPanel::CRemoveErrorPanel(CMainWnd& inWnd) : CPanel(inWnd, 9, "REMOVE_ERR_TITLE") {
    setLabel(1022, "REMOVE_ERR_STR1");
    setLabel(1023, "REMOVE_ERR_STR2");
    setFailureText(1007);
    finishButtons();
}

CRemoveErrorPanel::~CRemoveErrorPanel() {}

int CRemoveErrorPanel::getNextState() {
    return stQuit;
}
