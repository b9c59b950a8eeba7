#include "CRemovePanel.h"

#include "CRemoveThread.h"
#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"

using namespace InstallerIds;

CRemovePanel::CRemovePanel(CMainWnd& inWnd)
    : CPanel(inWnd, kPageRemoving, "REMOVE_TITLE"), thread(nullptr) {
    setLabel(kPaneRemovingText, "REMOVE_STR");
    workerButtons();
    thread = new CRemoveThread(wnd);
}

// The worker outlives the step: it ends, and is deleted, after it has pressed Next.
CRemovePanel::~CRemovePanel() {}

void CRemovePanel::start() {
    thread->Resume();
}

int CRemovePanel::getNextState() {
    return Options.failed ? stRemoveError : stRemoveReboot;
}
